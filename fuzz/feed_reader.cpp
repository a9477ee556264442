// Feeds arbitrary bytes to the podcast feed reader and the text helpers it uses, and checks that
// what it gives back is well-formed UTF-8 with usable enclosure addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "podcasts/feed.h"
#include "podcasts/feed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvellum;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string title;
    std::vector<Episode> episodes;
    FetchDiagnostics diagnostics;
    ParseFeed(bytes, "https://feeds.example.com/show/rss", title, episodes, &diagnostics);
    if (diagnostics.episodesExtracted != static_cast<int>(episodes.size())) std::abort();
    if (diagnostics.itemTags < diagnostics.episodesExtracted) std::abort();
    if (!IsValidUtf8(title)) std::abort();
    for (const Episode& e : episodes) {
        if (e.title.empty() || !IsWebUrl(e.enclosureUrl)) std::abort();
        if (!IsValidUtf8(e.title) || !IsValidUtf8(e.description)) std::abort();
        if (!IsValidUtf8(HtmlToText(e.description))) std::abort();
    }
    const std::string text = DecodeFeedBytes(bytes);
    if (!IsValidUtf8(text)) std::abort();
    if (!IsValidUtf8(DecodeXmlEntities(text))) std::abort();
    DurationSeconds(text);
    return 0;
}
