// What stands behind a URL the engine could not play: a station playlist (PLS or M3U) whose
// first stream is what the user meant, a web page, or an HTTP error worth naming.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

struct UrlAnswer {
    std::uint32_t status = 0;  // HTTP status; 0 when no answer arrived
    bool webPage = false;      // the body is HTML
    std::string firstStream;   // the first http(s) entry of a PLS or M3U body
};

// Reads a body already fetched. Only http(s) entries count: a remote list must not reach the
// local disk.
UrlAnswer ExamineUrlAnswer(std::uint32_t status, std::string_view body);

// Fetches the start of the URL's answer (a few kilobytes) and examines it. It waits as long as
// the audio engine waits for a stream (its network time-out), so a server slow enough for the
// engine is not given up on here. A set cancel flag ends the fetch early. Blocks: for the
// opener's worker only.
UrlAnswer FetchUrlAnswer(const std::string& url, const std::atomic<bool>* cancel = nullptr);

}  // namespace corvellum
