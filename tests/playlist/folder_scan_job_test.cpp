// The scan worker: same result as scanning in place, newer requests win, cancel and shutdown
// stop it, and files that would block (FIFOs) or folders that cannot be read never stall it.
#include "playlist/folder_scan_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playlist/playlist_file.h"
#include "support/queue_dispatcher.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;
using test::WriteFile;

using test::QueueDispatcher;

// folders x filesPerFolder empty audio files, two levels deep, with non-audio files between.
std::size_t MakeTree(const fs::path& root, int folders, int filesPerFolder) {
    static const char* const kExts[] = {".mp3", ".flac", ".OGG", ".wav"};
    std::size_t audio = 0;
    for (int f = 0; f < folders; ++f) {
        const fs::path folder =
            root / ("disc " + std::to_string(f % 7)) / ("part" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            WriteFile(folder / ("track" + std::to_string(i) + kExts[i % 4]), "");
            ++audio;
        }
        WriteFile(folder / "cover.jpg", "");
    }
    return audio;
}

FolderExpansion ScanSorted(const std::string& root, const ScanControl& control) {
    FolderExpansion found;
    ScanFolder(root, found.entries, control);
    SortScannedPaths(found.entries);
    return found;
}

// Runs until cancelled, counting as a scan of an endless tree would.
FolderExpansion UntilCancelled(const ScanControl& control) {
    while (!control.cancelled()) {
        control.countFile();
        std::this_thread::sleep_for(1ms);
    }
    return {};
}

TEST(FolderScanJob, GivesTheSameSortedListAsScanningInPlaceAndSkipsWhatWouldBlock) {
    TempDir dir;
    const std::string root = dir.path().string();
    const std::size_t audio = MakeTree(dir.path(), 40, 100);
    // A FIFO named like audio (opening it would wait for a writer forever) and a folder that
    // cannot be read, both inside the tree.
    ASSERT_EQ(mkfifo((dir / "disc 0/pipe.mp3").c_str(), 0600), 0);
    fs::create_directories(dir / "locked");
    WriteFile(dir / "locked/hidden.mp3", "");
    chmod((dir / "locked").c_str(), 0);

    FolderExpansion inPlace = ScanSorted(root, {});
    QueueDispatcher ui;
    FolderScanJob job(&ui);
    std::vector<FolderExpansion> delivered;
    job.start([root](const ScanControl& c) { return ScanSorted(root, c); },
              [&](FolderExpansion r) { delivered.push_back(std::move(r)); });
    ASSERT_TRUE(ui.waitForTask());
    EXPECT_TRUE(job.busy()) << "busy until the result is taken on the UI thread";
    ui.runPending();
    chmod((dir / "locked").c_str(), 0700);

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(job.busy());
    EXPECT_EQ(delivered[0].entries, inPlace.entries);
    for (const std::string& entry : delivered[0].entries) {
        ASSERT_FALSE(entry.ends_with("/pipe.mp3"));
    }
    if (geteuid() == 0) {
        EXPECT_EQ(delivered[0].entries.size(), audio + 1) << "root reads the locked folder too";
    } else {
        EXPECT_EQ(delivered[0].entries.size(), audio);
    }
}

TEST(FolderScanJob, FifosAreNeverOpenedWhereverTheyAre) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "list.m3u").c_str(), 0600), 0);
    WriteFile(dir / "song.mp3", "");
    // Each of these would block for good if it opened the FIFO; run them away from the test
    // thread so a fault fails instead of hanging.
    auto result = std::async(std::launch::async, [&] {
        std::vector<std::string> out;
        ScanFolder((dir / "pipe.mp3").string(), out);
        FolderExpansion expanded = ExpandToFolder((dir / "song.mp3").string());
        std::vector<std::string> listed = LoadPlaylist((dir / "list.m3u").string());
        return out.size() + listed.size() * 100 + expanded.entries.size() * 1000;
    });
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << "a FIFO was opened";
    EXPECT_EQ(result.get(), 1000u);  // the folder of song.mp3 holds song.mp3 alone
}

TEST(FolderScanJob, ANewerRequestSupersedesTheOlderWhoseResultIsNeverApplied) {
    QueueDispatcher ui;
    FolderScanJob job(&ui);
    std::vector<std::string> applied;
    auto result = [](const char* name) {
        return [name](const ScanControl&) { return FolderExpansion{{name}, 0}; };
    };
    auto apply = [&](FolderExpansion r) { applied.push_back(r.entries.front()); };

    // Still running when the second comes: it stops, and says nothing.
    std::promise<void> firstRunning;
    job.start(
        [&](const ScanControl& c) {
            firstRunning.set_value();
            UntilCancelled(c);
            return FolderExpansion{{"first"}, 0};
        },
        apply);
    firstRunning.get_future().wait();
    const std::uint64_t first = job.generation();
    job.start(result("second"), apply);
    EXPECT_GT(job.generation(), first);
    ASSERT_TRUE(ui.waitForTask());
    ui.runPending();
    EXPECT_EQ(applied, std::vector<std::string>{"second"});

    // Finished and posted, but not yet taken when the newer one starts: dropped all the same.
    applied.clear();
    job.start(result("old"), apply);
    ASSERT_TRUE(ui.waitForTask());
    job.start(result("new"), apply);
    ui.runPending();  // the old result, perhaps the new one too
    if (applied.empty()) {
        ASSERT_TRUE(ui.waitForTask());
        ui.runPending();
    }
    EXPECT_EQ(applied, std::vector<std::string>{"new"});

    // Cancelled: nothing comes.
    applied.clear();
    job.start(result("cancelled"), apply);
    job.cancel();
    EXPECT_FALSE(job.busy());
    job.shutdown();  // waits for the worker, so anything it posted is queued by now
    ui.runPending();
    EXPECT_TRUE(applied.empty());
}

TEST(FolderScanJob, CancelStopsALargeScanPromptlyAndShutdownJoins) {
    TempDir dir;
    MakeTree(dir.path(), 20, 50);
    const std::string root = dir.path().string();

    // A cancelled control stops the scan before its first entry.
    std::atomic<bool> cancel{true};
    std::atomic<std::size_t> found{0};
    std::vector<std::string> out;
    ScanFolder(root, out, ScanControl(&cancel, &found));
    EXPECT_TRUE(out.empty());

    QueueDispatcher ui;
    auto job = std::make_unique<FolderScanJob>(&ui);
    bool applied = false;
    // An endless tree: the same tree scanned again and again until told to stop.
    job->start(
        [root](const ScanControl& c) {
            FolderExpansion all;
            while (!c.cancelled()) ScanFolder(root, all.entries, c);
            return all;
        },
        [&](FolderExpansion) { applied = true; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (job->found() < 3000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(job->found(), 3000u) << "the progress count grows while the scan runs";

    const auto before = std::chrono::steady_clock::now();
    job->shutdown();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::milliseconds(kScanShutdownWaitMs))
        << "the worker did not stop by itself; shutdown gave up on it";
    EXPECT_EQ(job->start([](const ScanControl&) { return FolderExpansion{}; },
                         [&](FolderExpansion) { applied = true; }),
              0u)
        << "nothing starts after shutdown";
    job.reset();
    ui.runPending();
    EXPECT_FALSE(applied);
}

TEST(FolderScanJob, SaysItIsSlowOnceAfterASecondAndCountsWhatItFound) {
    QueueDispatcher ui;
    FolderScanJob job(&ui);
    int slowNotices = 0;
    std::promise<void> counted;
    const auto started = std::chrono::steady_clock::now();
    job.start(
        [&](const ScanControl& c) {
            for (int i = 0; i < 5; ++i) c.countFile();
            counted.set_value();
            return UntilCancelled(c);
        },
        [](FolderExpansion) {}, [&] { ++slowNotices; });
    counted.get_future().wait();
    EXPECT_GE(job.found(), 5u);

    ui.runPending();
    if (std::chrono::steady_clock::now() - started < kSlowScan) EXPECT_EQ(slowNotices, 0);
    ASSERT_TRUE(ui.waitForTask());
    ui.runPending();
    EXPECT_GE(std::chrono::steady_clock::now() - started, kSlowScan);
    std::this_thread::sleep_for(kSlowScan + 200ms);
    ui.runPending();
    EXPECT_EQ(slowNotices, 1);

    job.cancel();
    EXPECT_EQ(job.found(), 0u);
    std::this_thread::sleep_for(200ms);
    ui.runPending();
    EXPECT_EQ(slowNotices, 1);
}

TEST(FolderScanJob, WithoutADispatcherRunsInPlace) {
    FolderScanJob job(nullptr);
    std::vector<std::string> applied;
    job.start(
        [](const ScanControl&) {
            return FolderExpansion{{"here"}, 0};
        },
        [&](FolderExpansion r) { applied = r.entries; });
    EXPECT_EQ(applied, std::vector<std::string>{"here"});
    EXPECT_FALSE(job.busy());
}

}  // namespace
}  // namespace corvellum
