/*
 * Provides the HTTP helpers the network source tests use to serve media. ServeFile answers an
 * open-ended byte range with 206 and the rest of the body, or sends the whole body with 200.
 * ServeIcyRadio loops the mp3 bytes forever and puts an IcyBlock after every 8192 bytes when
 * asked. It stops only when a head or data write fails.
 */
#include "net_test_util.h"

#include <algorithm>

#include "support/wav_audio.h"

namespace corvellum::engine::test {

bool EncodeTone(const std::filesystem::path& out, double seconds,
                const std::vector<std::string>& codecArgs) {
    std::vector<std::string> args = {
        "-f",  "lavfi",
        "-i",  "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
        "-ac", "2"};
    // Codec options go after the input options and before the output path, since ffmpeg applies
    // options to the file that follows them.
    args.insert(args.end(), codecArgs.begin(), codecArgs.end());
    args.push_back(out.string());
    return corvellum::test::RunFfmpeg(args);
}

void ServeFile(const corvellum::test::HttpRequest& req, corvellum::test::HttpConnection& conn,
               const std::string& body, const std::string& contentType) {
    std::size_t from = 0;
    const std::string range = req.Header("Range");
    // Only the start N of "bytes=N-" is read. Example: with a 1000-byte body, bytes=400- gives
    // Content-Length 600 and "bytes 400-999/1000".
    if (range.rfind("bytes=", 0) == 0) from = std::stoull(range.substr(6));
    // Clamping keeps substr and the length subtraction in range when N lies past the end.
    if (from > body.size()) from = body.size();
    corvellum::test::HttpHeaderList headers = {
        {"Content-Type", contentType},
        {"Accept-Ranges", "bytes"},
        {"Content-Length", std::to_string(body.size() - from)},
        {"Connection", "close"}};
    if (!range.empty()) {
        headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                std::to_string(body.size() - 1) + "/" +
                                                std::to_string(body.size())});
    }
    if (!conn.WriteHead(range.empty() ? 200 : 206, headers)) return;
    conn.Write(std::string_view(body).substr(from));
}

std::string IcyBlock(const std::string& text) {
    // A 20-character text gives 2 units, so the block is 1 length byte plus 32 bytes, 12 of them
    // NUL padding.
    const std::size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

void ServeIcyRadio(const corvellum::test::HttpRequest& req, corvellum::test::HttpConnection& conn,
                   const std::string& mp3, const std::function<std::string(int)>& titleOf) {
    const bool icy = req.Header("Icy-MetaData") == "1";
    corvellum::test::HttpHeaderList headers = {{"Content-Type", "audio/mpeg"},
                                               {"icy-name", "Test Radio"},
                                               {"icy-genre", "Jazz"},
                                               {"icy-br", "128"}};
    if (icy) headers.push_back({"icy-metaint", "8192"});
    if (!conn.WriteHead(200, headers)) return;
    std::size_t at = 0;
    for (int block = 0;; ++block) {
        std::string piece;
        // Each piece is exactly 8192 bytes, matching icy-metaint; the mp3 wraps at its end so
        // metadata stays on that interval.
        while (piece.size() < 8192) {
            const std::size_t n = std::min(8192 - piece.size(), mp3.size() - at);
            piece.append(mp3, at, n);
            at = (at + n) % mp3.size();
        }
        if (icy) piece += IcyBlock("StreamTitle='" + titleOf(block) + "';");
        if (!conn.Write(piece)) return;
    }
}

}  // namespace corvellum::engine::test
