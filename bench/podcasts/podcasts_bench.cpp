// Reading a large podcast feed: the 59 items of the DW fixture repeated to 5,000 items (about
// 4.6 MB) and to 50,000, so that the two times show whether the scan stays linear.
// Importing an OPML file of 20,000 feeds (about 1.9 MB) as the Podcasts dialog does: on a
// worker, while the window's thread goes on answering keys.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "podcasts/feed.h"
#include "podcasts/opml_import.h"
#include "storage/database_podcasts.h"

namespace corvellum {
namespace {

std::string ReadFixture() {
    std::ifstream in(std::string(CORVELLUM_FIXTURES_DIR) + "/rss/partytime_dw_langsam_mmss.xml",
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture's channel head, then its items cycled until `count`, then the closing tags.
std::string BigFeed(int count) {
    // If the fixture cannot be read, the source is empty, no "<item>" is found, and an empty feed
    // is returned.
    const std::string source = ReadFixture();
    const std::size_t first = source.find("<item>");
    // Seven is the length of "</item>", so end points just past the last closing tag and
    // everything from there on is kept as the feed's tail.
    const std::size_t end = source.rfind("</item>") + 7;
    if (first == std::string::npos || end < first) return {};
    std::vector<std::string> items;
    // Each pass cuts one item, from its "<item>" through its "</item>", and adds a newline. The
    // loop stops when no later "<item>" exists, so text lying between items is dropped.
    for (std::size_t pos = first; pos < end;) {
        const std::size_t close = source.find("</item>", pos) + 7;
        items.push_back(source.substr(pos, close - pos) + "\n");
        pos = source.find("<item>", close);
        if (pos == std::string::npos) break;
    }
    std::string feed = source.substr(0, first);
    // Items are reused in order: with the 59 fixture items, i = 60 takes item 1.
    for (int i = 0; i < count; ++i) feed += items[i % items.size()];
    feed += source.substr(end);
    return feed;
}

// The feed is built once, outside the timed loop. Each iteration then parses it from scratch into
// a fresh title and episode list.
void BM_ParseFeed(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string feed = BigFeed(count);
    std::size_t kept = 0;
    // Only the last iteration's episode count survives the loop, and it is checked after the loop.
    for (auto _ : state) {
        std::string title;
        std::vector<Episode> episodes;
        ParseFeed(feed, "https://example.com/feed.xml", title, episodes);
        kept = episodes.size();
        benchmark::DoNotOptimize(episodes.data());
    }
    // An empty feed from BigFeed also ends here, since it yields no episodes while count is not
    // zero.
    if (kept != static_cast<std::size_t>(count)) state.SkipWithError("not every item was read");
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(feed.size()));
    state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
}
// Process CPU time counts the work of every thread the parser might use, not only the benchmark
// thread.
BENCHMARK(BM_ParseFeed)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The index appears in both the title and the address, so each of the count outlines has its own
// xmlUrl.
std::string BigOpml(int count) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n<head><title>"
        "Subscriptions</title></head>\n<body>\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<outline type=\"rss\" text=\"Podcast number " + n +
                "\" xmlUrl=\"https://feeds.example.com/" + n + "/rss\"/>\n";
    }
    text += "</body>\n</opml>\n";
    return text;
}

// The window's thread: tasks posted by the worker, run in order.
class WindowQueue {
  public:
    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> hold(mutex_);
        tasks_.push_back(std::move(task));
    }
    // The queue is swapped out under the lock and the tasks run without it. The worker can
    // therefore keep posting while they run, and anything it posts then waits for the next call.
    void runPosted() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

void BM_ImportOpml(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int count = static_cast<int>(state.range(0));
    const std::string opml = BigOpml(count);
    char pattern[] = "/tmp/corvellum-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so each run of the benchmark gets its own
    // directory.
    const std::filesystem::path dir = mkdtemp(pattern);
    MemorySecretStore secrets;
    FeedCredentials logins(secrets);
    double worstGapMs = 0;
    std::size_t listed = 0;
    int run = 0;
    for (auto _ : state) {
        // A new database file per iteration means every import starts from an empty store.
        const std::filesystem::path file = dir / ("run" + std::to_string(run++) + ".db");
        WindowQueue window;
        std::atomic<bool> done{false};
        std::size_t lastProgress = 0;
        OpmlImportOutcome outcome;
        std::thread worker([&] {
            outcome = ImportFeedOutlines(file, ParseOpml(opml), logins, "Unknown Podcast", {},
                                         [&](std::size_t n, std::size_t) {
                                             // The progress callback runs on the worker, so it
                                             // only posts. lastProgress is written on this thread
                                             // alone, inside runPosted.
                                             window.post([&lastProgress, n] { lastProgress = n; });
                                         });
            done = true;
        });
        // A key every millisecond: the gap between two handled keys is how long the window
        // could not answer.
        auto last = Clock::now();
        while (!done.load()) {
            window.runPosted();
            const auto now = Clock::now();
            worstGapMs =
                std::max(worstGapMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            // The one-millisecond sleep sets the smallest gap a pass can show, so
            // window_worst_gap_ms never drops below about 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        // Progress posted after the last poll is still queued here; running it lets lastProgress
        // reach count.
        window.runPosted();
        Database db;
        // Reopening the file and listing what it holds checks the stored result, separately from
        // the outcome the import reports.
        db.open(file);
        listed = ListPodcasts(db).size();
        if (outcome.imported != count || lastProgress != static_cast<std::size_t>(count)) {
            state.SkipWithError("not every feed was imported");
        }
    }
    if (listed != static_cast<std::size_t>(count)) state.SkipWithError("feeds missing");
    std::filesystem::remove_all(dir);
    state.counters["opml_MB"] = static_cast<double>(opml.size()) / 1e6;
    state.counters["window_worst_gap_ms"] = worstGapMs;
}
// Wall time is used because the import runs on the worker while this thread mostly sleeps.
BENCHMARK(BM_ImportOpml)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvellum

BENCHMARK_MAIN();
