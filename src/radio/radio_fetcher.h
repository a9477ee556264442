// How the radio code reaches the network: one GET per call through an interface, so searches and
// resolution run as plain functions that tests drive synchronously (against a local server or a
// canned fetcher).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace corvellum {

enum class RadioFetchKind {
    kDocument,  // a directory answer (JSON or OPML)
    kPlaylist,  // a link that should name a playlist but may answer with the stream itself
};

struct RadioFetchResponse {
    bool ok = false;          // a complete body arrived (any HTTP status)
    std::string body;         // decoded text; empty unless ok
    std::string contentType;  // lower-cased, parameters removed ("audio/mpeg")
};

class RadioFetcher {
  public:
    virtual ~RadioFetcher() = default;
    // extraHeaders: "Name: value\r\n" lines. Never throws.
    virtual RadioFetchResponse fetch(std::string_view url, std::string_view extraHeaders,
                                     RadioFetchKind kind) = 0;
};

// Directory answers are small; this bound keeps a hostile or broken server from filling memory.
inline constexpr std::size_t kRadioDocumentMaxBytes = std::size_t{16} << 20;
// A playlist is a few lines. A link that answers with audio would otherwise be read for as long
// as the body limit allows, which for a stream is most of an hour.
inline constexpr std::size_t kRadioPlaylistMaxBytes = std::size_t{256} << 10;
inline constexpr int kRadioPlaylistMaxSeconds = 15;

// libcurl behind the interface. A playlist fetch is cut at the playlist bounds; an audio answer to
// it stops before its body and comes back ok with its content type and an empty body. `cancel` (may
// be null) abandons a running fetch.
class CurlRadioFetcher : public RadioFetcher {
  public:
    explicit CurlRadioFetcher(const std::atomic<bool>* cancel = nullptr) : cancel_(cancel) {}
    RadioFetchResponse fetch(std::string_view url, std::string_view extraHeaders,
                             RadioFetchKind kind) override;

  private:
    const std::atomic<bool>* cancel_;
};

// "audio/mpeg" and the like, but not the playlist types servers label as audio
// ("audio/x-mpegurl", "audio/x-scpls", ...).
bool IsAudioStreamContentType(std::string_view contentType);

}  // namespace corvellum
