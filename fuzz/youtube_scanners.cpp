// Feeds arbitrary bytes to the YouTube answer readers: API answers, yt-dlp JSON lines, entities
// and pasted addresses. Every result read holds valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "youtube/youtube_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<corvellum::YouTubeResult> results;
    std::string token;
    corvellum::ParseApiSearchAnswer(text, results, token);
    for (const corvellum::YouTubeResult& r : corvellum::ParseYtdlpJsonLines(text))
        results.push_back(r);
    for (const corvellum::YouTubeResult& r : results) {
        if (!corvellum::IsValidYouTubeId(r.videoId) || !corvellum::IsValidUtf8(r.title) ||
            !corvellum::IsValidUtf8(r.channel)) {
            std::abort();
        }
    }
    corvellum::DecodeHtmlEntities(text);
    corvellum::ParseYouTubeUrl(text);
    corvellum::UrlEncode(text);
    return 0;
}
