// Media served over HTTP for the network source tests: audio encoded by the ffmpeg tool, a
// finite-file handler with range requests, and an endless ICY radio stream.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "support/local_http_server.h"

namespace corvellum::engine::test {

// Encodes `seconds` of a 440 Hz stereo tone with the ffmpeg tool. `codecArgs` choose the format
// (e.g. {"-c:a", "libmp3lame", "-b:a", "128k"}); false when ffmpeg failed.
bool EncodeTone(const std::filesystem::path& out, double seconds,
                const std::vector<std::string>& codecArgs);

// Serves `body` as a file: Content-Length, "Accept-Ranges: bytes" and 206 answers to
// "Range: bytes=N-".
void ServeFile(const corvellum::test::HttpRequest& req, corvellum::test::HttpConnection& conn,
               const std::string& body, const std::string& contentType);

// The endless radio: `mp3` repeated forever, an ICY block every 8192 bytes when the client asks
// for one. Block n carries StreamTitle='<titleOf(n)>'.
void ServeIcyRadio(const corvellum::test::HttpRequest& req, corvellum::test::HttpConnection& conn,
                   const std::string& mp3, const std::function<std::string(int)>& titleOf);

// An ICY block: length byte, then the text padded with NULs to a multiple of 16.
std::string IcyBlock(const std::string& text);

}  // namespace corvellum::engine::test
