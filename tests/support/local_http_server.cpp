#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace corvellum::test {
namespace {

// Poll timeout in milliseconds; each loop waiting on a socket wakes at least this often to recheck
// the stopping flag and the deadline.
constexpr int kPollSliceMs = 50;
// The head can pass this only by the last read, because the size is checked before each read of up
// to 4096 bytes.
constexpr std::size_t kMaxHead = 64 * 1024;
// Caps the announced Content-Length that Serve waits for, not the bytes appended to the body.
constexpr std::size_t kMaxRequestBody = 1 << 20;
// One deadline, set at accept, covers reading both head and body; the handler's own time is not
// bounded by it.
constexpr auto kRequestDeadline = std::chrono::seconds(10);
// connections_ is never pruned, so this caps every connection over the server's life, not only the
// open ones.
constexpr std::size_t kMaxConnections = 256;

// Sizes are compared first, so std::equal never reads past the end of b.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips spaces and tabs from both ends, and a trailing carriage return too.
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Appends what one read brings; false on close, error, stop or deadline.
bool ReadSome(int fd, const std::atomic<bool>& stopping,
              std::chrono::steady_clock::time_point deadline, std::string& buffer) {
    while (!stopping.load() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kPollSliceMs);
        // EINTR counts as an empty slice and is retried; any other poll error ends the read.
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        // A zero-byte recv means the peer closed its side.
        if (n == 0) return false;
        // A non-blocking socket may report readiness and still return EAGAIN; the loop polls again
        // instead of failing.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
    return false;
}

// Splits the request line at its first and last space, so a target with spaces stays whole: "GET
// /a b HTTP/1.1" gives target "/a b". A line with one space or none fails.
bool ParseHead(std::string_view head, HttpRequest& request) {
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view first = head.substr(0, lineEnd);
    const std::size_t s1 = first.find(' ');
    const std::size_t s2 = first.rfind(' ');
    if (s1 == std::string_view::npos || s2 == s1) return false;
    request.method = std::string(first.substr(0, s1));
    request.target = std::string(first.substr(s1 + 1, s2 - s1 - 1));
    request.version = std::string(first.substr(s2 + 1));
    // A head made of the request line alone has no headers.
    if (lineEnd == std::string_view::npos) return true;
    std::string_view rest = head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        const std::size_t colon = line.find(':');
        // Lines without a colon are skipped rather than rejected; repeated names are all kept in
        // order.
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    return true;
}

}  // namespace

// Linear scan where the first match wins; an absent header and an empty value both give an empty
// string.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name)) return value;
    }
    return {};
}

std::vector<std::string> HttpRequest::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name)) values.push_back(value);
    }
    return values;
}

bool HttpRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

HttpConnection::HttpConnection(int fd, const std::atomic<bool>& stopping, std::mutex& waitMutex,
                               std::condition_variable& waitSignal)
    : fd_(fd), stopping_(stopping), waitMutex_(waitMutex), waitSignal_(waitSignal) {}

// Polls for writability in 50 ms slices so a stop is noticed even while the client reads nothing;
// partial sends shrink the view and loop. MSG_NOSIGNAL keeps a send to a closed peer from raising
// SIGPIPE.
bool HttpConnection::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (fd_ < 0 || stopping_.load()) return false;
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        // POLLERR or POLLHUP means the peer has gone or the socket failed.
        if (p.revents & (POLLERR | POLLHUP)) return false;
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool HttpConnection::WriteHead(int status, const HttpHeaderList& headers) {
    // Unknown codes still get a well-formed line, e.g. "HTTP/1.1 418 Status".
    std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
    head += HttpReasonPhrase(status);
    head += "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    return Write(head);
}

bool HttpConnection::Respond(int status, std::string_view body, const HttpHeaderList& headers) {
    HttpHeaderList all = headers;
    // Appended after the caller's headers, so a caller that sets either of these sends it twice.
    all.emplace_back("Content-Length", std::to_string(body.size()));
    all.emplace_back("Connection", "close");
    return WriteHead(status, all) && Write(body);
}

bool HttpConnection::WriteChunk(std::string_view piece) {
    char size[32];
    // Chunk sizes are hex: a 26-byte piece gets "1a\r\n"; an empty piece gives "0\r\n\r\n", the
    // final chunk.
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    std::string chunk = size;
    chunk.append(piece);
    chunk += "\r\n";
    return Write(chunk);
}

bool HttpConnection::Wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(waitMutex_);
    // wait_for with a predicate returns the predicate's value, so the negation is true after a
    // full sleep and false once stopping_ is set.
    return !waitSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void HttpConnection::Close() {
    if (fd_ < 0) return;
    // Shutting down the write side sends FIN before the descriptor is released; fd_ = -1 turns
    // later Write, Close and Abort calls into no-ops.
    shutdown(fd_, SHUT_WR);
    close(fd_);
    fd_ = -1;
}

void HttpConnection::Abort() {
    if (fd_ < 0) return;
    // Linger on with a zero timeout makes close drop unsent data and reset the connection.
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd_);
    fd_ = -1;
}

LocalHttpServer::LocalHttpServer(HttpHandler handler) : handler_(std::move(handler)) {
    // The clients under test honour proxy variables; a proxy must never see local test traffic.
    setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);

    // Non-blocking, so accept4 returns at once instead of blocking when no connection is pending.
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    const int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 64) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The accept thread has not started, so closing and throwing leaves nothing running.
        close(listenFd_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    Stop();
}

std::string LocalHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy taken under the lock, so callers can inspect it while handlers keep appending.
std::vector<HttpRequest> LocalHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LocalHttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ because handlers in Wait check the flag under the same mutex, so the
        // notify below cannot fall between their check and their sleep.
        stopping_ = true;
    }
    waitSignal_.notify_all();
    // The accept thread is joined first so connections_ stays unchanged while it is walked below
    // without the lock.
    if (acceptThread_.joinable()) acceptThread_.join();
    // No new connection threads start once the accept loop has ended.
    for (std::thread& t : connections_) {
        if (t.joinable()) t.join();
    }
    // The checks make a second Stop, such as the destructor's after an explicit call, do nothing.
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

void LocalHttpServer::AcceptLoop() {
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, kPollSliceMs) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (connections_.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        // The new thread owns fd from here on.
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LocalHttpServer::Serve(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
    std::string buffer;
    std::size_t headEnd = std::string::npos;
    // A head over the limit, a closed socket, a stop or the deadline closes the socket without any
    // answer.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHead || !ReadSome(fd, stopping_, deadline, buffer)) {
            close(fd);
            return;
        }
    }
    HttpRequest request;
    if (!ParseHead(std::string_view(buffer).substr(0, headEnd), request)) {
        close(fd);
        return;
    }
    // Bytes read together with the head already belong to the body.
    request.body = buffer.substr(headEnd + 4);
    // A missing or non-numeric Content-Length parses as 0, so nothing more is read; "5000000" is
    // capped to 1 MiB.
    const std::size_t announced = std::min<std::size_t>(
        std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10), kMaxRequestBody);
    // The body may end shorter than announced if the client stops sending, or longer, since reads
    // append whole chunks.
    while (request.body.size() < announced && ReadSome(fd, stopping_, deadline, request.body)) {
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so tests see the request even when the handler never
        // answers.
        requests_.push_back(request);
    }
    HttpConnection connection(fd, stopping_, mutex_, waitSignal_);
    try {
        handler_(request, connection);
    } catch (...) {
        // A failing handler must not take the test process down; the client sees a close.
    }
    // A no-op if the handler already closed or aborted.
    connection.Close();
}

// Base64 of "user:password" after "Basic ": each 3 bytes become 4 characters. User "a" and
// password "b" give "a:b", one full group, so the result is "Basic YTpi".
std::string BasicAuthorization(std::string_view user, std::string_view password) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = std::string(user) + ":" + std::string(password);
    std::string out = "Basic ";
    std::size_t i = 0;
    for (; i + 2 < plain.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(plain[i]) << 16) |
                           (static_cast<unsigned char>(plain[i + 1]) << 8) |
                           static_cast<unsigned char>(plain[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // A leftover single byte gives two characters and "==", two bytes give three and "=".
    if (i < plain.size()) {
        unsigned v = static_cast<unsigned char>(plain[i]) << 16;
        if (i + 1 < plain.size()) v |= static_cast<unsigned char>(plain[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < plain.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string_view HttpReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace corvellum::test
