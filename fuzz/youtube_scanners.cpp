// Feeds arbitrary bytes to the YouTube answer scanners: API answers, yt-dlp JSON lines, the
// value lookup, entities and pasted addresses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "youtube/youtube_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<corvellum::YouTubeResult> results;
    std::string token;
    corvellum::ParseApiSearchAnswer(text, results, token);
    corvellum::ParseYtdlpJsonLines(text);
    corvellum::JsonStringValueAny(text, {"id", "title", "duration"});
    corvellum::DecodeHtmlEntities(text);
    corvellum::ParseYouTubeUrl(text);
    corvellum::UrlEncode(text);
    return 0;
}
