// Blocking HTTP(S) GET helpers for small text documents (station lists, feeds, search answers).
// Every call is self-contained (its own handle, no cookies, no cache), never throws and never
// shows anything: a failure gives the empty text, and the diagnostic forms say why.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

inline constexpr std::string_view kHttpUserAgent = "Corvellum/1.0";
inline constexpr std::string_view kUnsupportedUrlSchemeText =
    "Unsupported URL scheme (expected http:// or https://)";

// What a diagnostic fetch saw. The caller creates it zeroed; a fetch fills the network fields,
// feed parsing fills itemTags and episodesExtracted.
struct FetchDiagnostics {
    std::uint32_t status = 0;     // HTTP status of the last response; 0 when none arrived
    std::uint32_t errorCode = 0;  // libcurl result code of the failure; 0 when nothing failed
    std::string errorText;        // HttpErrorText(errorCode), or the unsupported-scheme text
    std::size_t bytesReceived = 0;
    std::int32_t itemTags = 0;
    std::int32_t episodesExtracted = 0;
    std::string preview;  // the first 400 body bytes, decoded
    std::string movedTo;  // the address moved for good (HttpTransferResult::movedTo), or empty
};

// Bounds of one fetch. The time-outs follow the usual desktop defaults; the body limit sits far
// above any document these helpers fetch so that a hostile server cannot exhaust memory.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout{60'000};
    // Longest wait for the next byte (not for the whole transfer).
    std::chrono::milliseconds receiveTimeout{30'000};
    std::size_t maxBodyBytes = std::size_t{64} << 20;
    int maxRedirects = 10;
    // Longest the whole transfer may take; 0 = no bound. A document has an end: one that drips a
    // byte now and then must not hold its worker for ever.
    std::chrono::milliseconds totalTimeout{300'000};
    // "address:port" of a local server that stands in for a public one (tests); see RedirectGuard.
    std::string endpointTakenAsPublic;
    // Set from another thread to abandon the transfer (checked by the progress callback).
    const std::atomic<bool>* cancel = nullptr;
};

// Sends "Accept: */*" followed by extraHeaders ("Name: value\r\n" lines), any http(s) URL.
std::string HttpGetText(std::string_view url, std::string_view extraHeaders = {},
                        const HttpLimits& limits = {});

// Only URLs starting with "http://" or "https://" (exact case); no Accept line is sent.
std::string HttpGet(std::string_view url, FetchDiagnostics* diagnostics = nullptr,
                    const HttpLimits& limits = {});

// HttpGet that answers the server's authentication challenge with the given credentials.
// The credentials go only to the host, port and scheme of url, never to a redirect target.
std::string HttpGetWithCredentials(std::string_view url, std::string_view userName,
                                   std::string_view password,
                                   FetchDiagnostics* diagnostics = nullptr,
                                   const HttpLimits& limits = {});

// No request headers of its own.
std::string HttpGetPlain(std::string_view url, const HttpLimits& limits = {});

// libcurl's message for a result code without trailing line breaks, spaces or full stops;
// empty for 0 and for codes libcurl does not know.
std::string HttpErrorText(std::uint32_t code);

// Body bytes as text: cut at the first NUL, malformed UTF-8 replaced by U+FFFD.
std::string DecodeHttpBody(std::string_view bytes);

}  // namespace corvellum
