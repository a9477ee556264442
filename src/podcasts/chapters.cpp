#include "podcasts/chapters.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "podcasts/json_scan.h"

namespace corvellum {
namespace {

Chapter ReadChapter(std::string_view object) {
    Chapter chapter;
    if (const std::size_t at = JsonMemberValue(object, "startTime"); at != std::string_view::npos) {
        std::size_t from = at;
        // startTime written as a string ("12.5") appears in the wild too.
        if (from < object.size() && object[from] == '"') ++from;
        double value = 0;
        const auto [ptr, ec] =
            std::from_chars(object.data() + from, object.data() + object.size(), value);
        (void)ptr;
        if (ec == std::errc() && std::isfinite(value) && value >= 0) chapter.start = value;
    }
    chapter.title = JsonStringMember(object, "title");
    return chapter;
}

}  // namespace

bool ParseChapters(std::string_view json, std::vector<Chapter>& chapters) {
    chapters.clear();
    ForEachJsonObjectIn(json, "chapters",
                        [&](std::string_view object) { chapters.push_back(ReadChapter(object)); });
    return !chapters.empty();
}

bool LoadChapters(std::string_view url, std::vector<Chapter>& chapters, const HttpLimits& limits) {
    chapters.clear();
    if (url.empty()) return false;
    const std::string body = HttpGet(url, nullptr, limits);
    return ParseChapters(body, chapters);
}

}  // namespace corvellum
