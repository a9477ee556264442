// Reading a large podcast feed: the 59 items of the DW fixture repeated to 5,000 items (about
// 4.6 MB) and to 50,000, so that the two times show whether the scan stays linear.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "podcasts/feed.h"

namespace corvellum {
namespace {

std::string ReadFixture() {
    std::ifstream in(std::string(CORVELLUM_FIXTURES_DIR) + "/rss/partytime_dw_langsam_mmss.xml",
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture's channel head, then its items cycled until `count`, then the closing tags.
std::string BigFeed(int count) {
    const std::string source = ReadFixture();
    const std::size_t first = source.find("<item>");
    const std::size_t end = source.rfind("</item>") + 7;
    if (first == std::string::npos || end < first) return {};
    std::vector<std::string> items;
    for (std::size_t pos = first; pos < end;) {
        const std::size_t close = source.find("</item>", pos) + 7;
        items.push_back(source.substr(pos, close - pos) + "\n");
        pos = source.find("<item>", close);
        if (pos == std::string::npos) break;
    }
    std::string feed = source.substr(0, first);
    for (int i = 0; i < count; ++i) feed += items[i % items.size()];
    feed += source.substr(end);
    return feed;
}

void BM_ParseFeed(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string feed = BigFeed(count);
    std::size_t kept = 0;
    for (auto _ : state) {
        std::string title;
        std::vector<Episode> episodes;
        ParseFeed(feed, "https://example.com/feed.xml", title, episodes);
        kept = episodes.size();
        benchmark::DoNotOptimize(episodes.data());
    }
    if (kept != static_cast<std::size_t>(count)) state.SkipWithError("not every item was read");
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(feed.size()));
    state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
}
BENCHMARK(BM_ParseFeed)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace corvellum

BENCHMARK_MAIN();
