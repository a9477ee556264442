// A small HTTP server on 127.0.0.1 for network tests: an ephemeral port, one thread per
// connection, one request per connection. The handler sees the parsed request and may answer
// with a ready-made response or write raw bytes at its own pace (slow streams, ICY metadata,
// bodies cut short, never answering). The destructor stops everything; handlers must therefore
// wait with HttpConnection::Wait and stop when Write returns false.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace corvellum::test {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target;      // path and query exactly as sent
    std::string version;     // "HTTP/1.1"
    HttpHeaderList headers;  // in arrival order, repeated names kept
    std::string body;        // read when Content-Length announces one (up to 1 MiB)

    // First value of a header (name without case); empty when absent.
    std::string Header(std::string_view name) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

class HttpConnection {
  public:
    HttpConnection(int fd, const std::atomic<bool>& stopping, std::mutex& waitMutex,
                   std::condition_variable& waitSignal);

    // Writes all bytes; false once the client is gone or the server stops.
    bool Write(std::string_view bytes);
    // Status line, the headers, Content-Length and "Connection: close", then the body.
    bool Respond(int status, std::string_view body, const HttpHeaderList& headers = {});
    // Status line and headers only (no Content-Length added); the body follows by Write.
    bool WriteHead(int status, const HttpHeaderList& headers = {});
    // Writes one chunk of a chunked body; an empty piece writes the final chunk.
    bool WriteChunk(std::string_view piece);
    // Sleeps up to the duration; false (at once) when the server stops.
    bool Wait(std::chrono::milliseconds duration);
    bool Stopping() const { return stopping_.load(); }
    // Closes the connection now in order (the server does it anyway when the handler returns).
    void Close();
    // Resets the connection (RST instead of an orderly close).
    void Abort();

  private:
    int fd_;
    const std::atomic<bool>& stopping_;
    std::mutex& waitMutex_;
    std::condition_variable& waitSignal_;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

class LocalHttpServer {
  public:
    // The handler runs on the connection's thread, possibly several at once.
    explicit LocalHttpServer(HttpHandler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path = "/") const;
    // Every request received so far, in arrival order.
    std::vector<HttpRequest> Requests() const;
    std::size_t RequestCount() const;
    // Stops accepting, wakes waiting handlers and joins every thread; the destructor calls it.
    void Stop();

  private:
    void AcceptLoop();
    void Serve(int fd);

    HttpHandler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable waitSignal_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptThread_;
};

// The Authorization value a client sends for HTTP Basic credentials.
std::string BasicAuthorization(std::string_view user, std::string_view password);
// Standard reason phrase ("Not Found"); "Status" for codes without one here.
std::string_view HttpReasonPhrase(int status);

}  // namespace corvellum::test
