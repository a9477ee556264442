// Loading a large M3U and scanning a large folder tree, on material generated in a temp folder.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "playlist/folder_scan.h"
#include "playlist/folder_scan_job.h"
#include "playlist/m3u_file.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

class BenchFolder {
  public:
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "corvellum-bench-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Bytes the list owns: the vector's buffer and every string's heap block beyond the inline one.
std::size_t ListBytes(const std::vector<std::string>& list) {
    std::size_t bytes = list.capacity() * sizeof(std::string);
    for (const std::string& s : list) {
        if (s.capacity() > 15) bytes += s.capacity() + 1;
    }
    return bytes;
}

constexpr int kM3uEntries = 100000;

// Shaped like a saved music library: #EXTINF lines and absolute paths of files that are not
// on this machine, so every entry costs the folder check a real playlist costs.
fs::path WriteBigM3u(const fs::path& folder) {
    fs::path file = folder / "big.m3u8";
    std::ofstream out(file, std::ios::binary);
    out << "\xEF\xBB\xBF#EXTM3U\r\n";
    for (int i = 0; i < kM3uEntries; ++i) {
        out << "#EXTINF:215,Artist " << i % 500 << " - Title " << i << "\r\n"
            << "/home/user/Music/Artist " << i % 500 << "/Album " << i % 37 << "/" << i % 20 + 1
            << " - Title " << i << ".mp3\r\n";
    }
    return file;
}

void BM_LoadM3u100k(benchmark::State& state) {
    BenchFolder folder;
    const std::string file = WriteBigM3u(folder.path()).string();
    std::size_t listBytes = 0;
    std::size_t heapBytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        std::vector<std::string> list = LoadM3u(file);
        heapBytes = mallinfo2().uordblks - before;
        listBytes = ListBytes(list);
        if (list.size() != kM3uEntries) state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kM3uEntries);
    state.counters["list_MiB"] = static_cast<double>(listBytes) / (1 << 20);
    state.counters["heap_MiB"] = static_cast<double>(heapBytes) / (1 << 20);
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_LoadM3u100k)->Unit(benchmark::kMillisecond);

constexpr int kTreeFiles = 20000;

// 20 artists x 20 albums x 50 tracks, with a cover and a text file in every album.
void WriteTree(const fs::path& root) {
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 20; ++b) {
            fs::path album =
                root / ("Artist " + std::to_string(a)) / ("Album " + std::to_string(b));
            fs::create_directories(album);
            std::ofstream(album / "cover.jpg");
            std::ofstream(album / "info.txt");
            for (int t = 0; t < 50; ++t) std::ofstream(album / (std::to_string(t) + " track.mp3"));
        }
    }
}

void BM_ScanFolder20k(benchmark::State& state) {
    BenchFolder folder;
    WriteTree(folder.path());
    const std::string root = folder.path().string();
    const bool sort = state.range(0) != 0;  // Add Folder sorts; paste and playlist lines do not
    state.SetLabel(sort ? "scan+sort" : "scan");
    for (auto _ : state) {
        std::vector<std::string> list;
        ScanFolder(root, list);
        if (sort) SortScannedPaths(list);
        if (list.size() != kTreeFiles) state.SkipWithError("wrong file count");
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kTreeFiles);
}
BENCHMARK(BM_ScanFolder20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bench thread plays the UI thread: it waits for the worker's task and runs it.
class WaitingDispatcher : public Dispatcher {
  public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        signal_.notify_all();
    }
    void runOne() {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [this] { return !tasks_.empty(); });
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
    }

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> tasks_;
};

constexpr int kBigTreeFiles = 200000;

// 100 artists x 40 albums x 50 tracks of empty files, a cover in every album.
void WriteBigTree(const fs::path& root) {
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 40; ++b) {
            fs::path album =
                root / ("Artist " + std::to_string(a)) / ("Album " + std::to_string(b));
            fs::create_directories(album);
            std::ofstream(album / "cover.jpg");
            for (int t = 0; t < 50; ++t) std::ofstream(album / (std::to_string(t) + " track.flac"));
        }
    }
}

// Add Folder on a huge tree as the window runs it: scan and sort on the worker, the result
// taken on the waiting thread. items_per_second is files per second.
void BM_ScanJob200k(benchmark::State& state) {
    BenchFolder folder;
    WriteBigTree(folder.path());
    const std::string root = folder.path().string();
    WaitingDispatcher ui;
    FolderScanJob job(&ui);
    for (auto _ : state) {
        std::size_t count = 0;
        bool delivered = false;
        job.start(
            [&root](const ScanControl& control) {
                FolderExpansion found;
                ScanFolder(root, found.entries, control);
                SortScannedPaths(found.entries);
                return found;
            },
            [&](FolderExpansion found) {
                count = found.entries.size();
                delivered = true;
            });
        // A slow scan posts its notice first (after a second); the result comes after it.
        while (!delivered) ui.runOne();
        if (count != kBigTreeFiles) state.SkipWithError("wrong file count");
    }
    state.SetItemsProcessed(state.iterations() * kBigTreeFiles);
}
// Real time: the work happens on the worker, not on the thread the CPU clock measures.
BENCHMARK(BM_ScanJob200k)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvellum

BENCHMARK_MAIN();
