// The download manager against a local server: three at once, the queue, batch announcements,
// cancel, a full disk and shutdown, with results handed over through a test dispatcher.
#include "podcasts/download_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"
#include "support/queue_dispatcher.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// announce and said each take the lock, so they can run on different threads; said() returns a
// copy, so the caller reads it without holding the lock.
class RecordingAnnouncer : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override {
        std::lock_guard lock(mutex_);
        said_.emplace_back(text);
    }
    std::vector<std::string> said() const {
        std::lock_guard lock(mutex_);
        return said_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> said_;
};

class DownloadManagerTest : public ::testing::Test {
  protected:
    // server_ is declared last, so it is built after release_ and dir_ and destroyed before them;
    // no handler running on a server thread can then reach a member that is already gone.
    DownloadManagerTest()
        : server_([this](const test::HttpRequest& req, test::HttpConnection& conn) {
              Serve(req, conn);
          }) {}

    // /hold/N.mp3 answers once release_ reaches N; /fail is a 404; /slow never ends.
    void Serve(const test::HttpRequest& req, test::HttpConnection& conn) {
        const std::string& t = req.target;
        if (t.starts_with("/hold/")) {
            // substr(6) skips "/hold/", and stoi reads only the leading digits, so "/hold/4.mp3"
            // gives 4 and "/hold/1.mp3?b" gives 1.
            const int n = std::stoi(t.substr(6));
            // The handler polls every 10 ms; if conn.Wait returns false, it returns without
            // sending any response.
            while (release_.load() < n) {
                if (!conn.Wait(std::chrono::milliseconds(10))) return;
            }
            conn.Respond(200, "audio " + t);
        } else if (t.starts_with("/ok/")) {
            conn.Respond(200, "audio " + t);
        } else if (t.starts_with("/slow/")) {
            // The response claims 100,000,000 bytes but sends 4096 bytes about every 20 ms,
            // roughly 204,800 bytes a second, so it never completes during a test; the loop stops
            // once a Write or a Wait fails.
            conn.WriteHead(200, {{"Content-Length", "100000000"}});
            while (conn.Write(std::string(4096, 'x')) && conn.Wait(std::chrono::milliseconds(20))) {
            }
        } else {
            conn.Respond(404, "missing");
        }
    }

    DownloadJob Job(const std::string& path, const std::string& name) {
        return DownloadJob{name, dir_ / name, server_.Url(path)};
    }

    // Runs posted tasks until done() holds; false after 10 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            // The wait is capped at 50 ms, so done() and the deadline are checked again even when
            // nothing has been posted.
            dispatcher_.waitForTask(std::chrono::milliseconds(50));
            dispatcher_.runPending();
        }
        return true;
    }

    // Only the server's own request count is polled and no dispatcher tasks are run, so this sees
    // requests started by worker threads alone.
    bool WaitForRequests(std::size_t count) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (server_.RequestCount() < count) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Atomic, because server threads read it while the test body writes it.
    std::atomic<int> release_{0};
    test::TempDir dir_;
    test::QueueDispatcher dispatcher_;
    RecordingAnnouncer announcer_;
    test::LocalHttpServer server_;
};

TEST_F(DownloadManagerTest, ThreeAtOnceTheRestWaitInOrder) {
    DownloadManagerOptions options;
    // A reserve of 0 keeps the free-space check from ever stopping a download; the full-disk test
    // sets it huge instead.
    options.reserveBytes = 0;
    DownloadManager manager(dispatcher_, announcer_, options);
    std::vector<int> finishedIds;
    manager.setFinishedHandler([&](const DownloadOutcome& o) {
        EXPECT_TRUE(o.ok);
        finishedIds.push_back(o.id);
    });
    std::vector<DownloadJob> jobs;
    for (int i = 1; i <= 5; ++i)
        jobs.push_back(
            Job("/hold/" + std::to_string(i) + ".mp3", "e" + std::to_string(i) + ".mp3"));
    ASSERT_EQ(manager.enqueueMany(jobs), 5);
    ASSERT_TRUE(WaitForRequests(3));
    // The pause gives a fourth request time to show up if the three-at-once limit were broken, so
    // a count of 3 means it really held.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(server_.RequestCount(), 3u);
    EXPECT_EQ(manager.activeCount(), 3);
    EXPECT_EQ(manager.pendingCount(), 2);
    // busyPaths covers both running and waiting jobs: 3 + 2 = 5.
    EXPECT_EQ(manager.busyPaths().size(), 5u);

    release_ = 1;  // the first finishes; only then does the fourth start
    ASSERT_TRUE(PumpUntil([&] { return finishedIds.size() == 1; }));
    ASSERT_TRUE(WaitForRequests(4));
    // The fourth request is /hold/4.mp3, which shows that waiting jobs start in the order they
    // were queued.
    EXPECT_EQ(server_.Requests()[3].target, "/hold/4.mp3");
    EXPECT_EQ(manager.activeCount(), 3);

    release_ = 5;
    ASSERT_TRUE(PumpUntil([&] { return finishedIds.size() == 5; }));
    // The whole batch of five gives one announcement, not one per download.
    EXPECT_EQ(announcer_.said(), std::vector<std::string>{"5 downloads complete"});
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "e" + std::to_string(i) + ".mp3";
        EXPECT_EQ(test::ReadFile(dir_ / name), "audio /hold/" + std::to_string(i) + ".mp3");
    }
    EXPECT_EQ(manager.activeCount(), 0);
}

TEST_F(DownloadManagerTest, BatchAnnouncements) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome&) { ++finished; });

    // /fail/ matches no prefix in Serve, so it gets a 404.
    ASSERT_TRUE(manager.enqueueOne(server_.Url("/fail/1.mp3"), dir_ / "f1.mp3", "F1"));
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    ASSERT_TRUE(manager.enqueueOne(server_.Url("/ok/1.mp3"), dir_ / "o1.mp3", "O1"));
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
    ASSERT_EQ(manager.enqueueMany({Job("/ok/2.mp3", "o2.mp3"), Job("/ok/3.mp3", "o3.mp3"),
                                   Job("/fail/2.mp3", "f2.mp3"), Job("/ok/4.mp3", "o4.mp3")}),
              4);
    ASSERT_TRUE(PumpUntil([&] { return finished == 6; }));
    // A single enqueueOne is announced on its own; the four-job batch is summed up in one line.
    EXPECT_EQ(announcer_.said(), (std::vector<std::string>{"Download failed", "Download complete",
                                                           "3 complete, 1 failed"}));
    // An error page is not saved as an episode, and nothing partial stays.
    EXPECT_FALSE(fs::exists(dir_ / "f1.mp3"));
    EXPECT_FALSE(fs::exists(dir_ / "f2.mp3.part"));
    EXPECT_EQ(test::ReadFile(dir_ / "o4.mp3"), "audio /ok/4.mp3");
}

TEST_F(DownloadManagerTest, DuplicatesAreDroppedAndANewEnqueueStartsANewBatch) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome&) { ++finished; });
    test::WriteFile(dir_ / "exists.mp3", "mine");
    // Only the first job is taken: the second repeats its URL, the third repeats its path a.mp3,
    // and the fourth targets a file already on disk.
    EXPECT_EQ(manager.enqueueMany({Job("/hold/1.mp3", "a.mp3"), Job("/hold/1.mp3", "b.mp3"),
                                   Job("/hold/2.mp3", "a.mp3"), Job("/ok/9.mp3", "exists.mp3")}),
              1);
    // Same url while it runs, same path while it runs.
    EXPECT_FALSE(manager.enqueueOne(server_.Url("/hold/1.mp3"), dir_ / "c.mp3", "c"));
    EXPECT_FALSE(manager.enqueueOne(server_.Url("/hold/3.mp3"), dir_ / "a.mp3", "a"));
    // A second batch while the first runs: the final words count only what finishes after it.
    EXPECT_EQ(manager.enqueueMany({Job("/hold/1.mp3?b", "b.mp3"), Job("/hold/1.mp3?c", "c.mp3")}),
              2);
    release_ = 1;
    ASSERT_TRUE(PumpUntil([&] { return finished == 3; }));
    // a.mp3, b.mp3 and c.mp3 all finish after the second enqueue, so all three are counted in a
    // single announcement.
    EXPECT_EQ(announcer_.said(), std::vector<std::string>{"3 downloads complete"});
    EXPECT_EQ(test::ReadFile(dir_ / "exists.mp3"), "mine");
    // Finished jobs are no longer busy: their address and name may come again.
    EXPECT_TRUE(manager.busyPaths().empty());
    EXPECT_EQ(manager.enqueueMany({Job("/hold/1.mp3", "d.mp3"), Job("/ok/5.mp3", "e.mp3")}), 2);
    EXPECT_EQ(manager.busyPaths(), (std::set<fs::path>{dir_ / "d.mp3", dir_ / "e.mp3"}));
    ASSERT_TRUE(PumpUntil([&] { return finished == 5; }));
}

TEST_F(DownloadManagerTest, CancelRunningAndPendingJobs) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    // With one slot, the job with id 0 runs and id 1 waits; ids count from 0 in the order jobs are
    // queued.
    options.maxParallel = 1;
    DownloadManager manager(dispatcher_, announcer_, options);
    std::vector<DownloadOutcome> outcomes;
    manager.setFinishedHandler([&](const DownloadOutcome& o) { outcomes.push_back(o); });
    bool progressed = false;
    manager.setProgressHandler([&](const DownloadProgress& p) {
        EXPECT_EQ(p.title, "slow.mp3");
        // total is the Content-Length that /slow/ declares.
        EXPECT_EQ(p.total, 100000000u);
        progressed = true;
    });
    ASSERT_EQ(manager.enqueueMany({Job("/slow/1", "slow.mp3"), Job("/ok/2.mp3", "next.mp3")}), 2);
    ASSERT_TRUE(PumpUntil([&] { return progressed; }));
    EXPECT_TRUE(manager.cancel(1));  // the pending one
    EXPECT_TRUE(manager.cancel(0));  // the running one
    // An id that no job has gives false.
    EXPECT_FALSE(manager.cancel(42));
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }));
    for (const DownloadOutcome& o : outcomes) {
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.failure, DownloadFailure::Cancelled);
    }
    // Both cancellations count as failures in the batch announcement.
    EXPECT_EQ(announcer_.said(), std::vector<std::string>{"0 complete, 2 failed"});
    EXPECT_FALSE(fs::exists(dir_ / "slow.mp3.part"));
    EXPECT_FALSE(fs::exists(dir_ / "slow.mp3"));
    EXPECT_FALSE(fs::exists(dir_ / "next.mp3"));
    // Cancelled jobs, pending or running, are no longer busy.
    EXPECT_TRUE(manager.busyPaths().empty());
    // The progress handler is cleared so its check on the title does not fire for next.mp3.
    manager.setProgressHandler({});
    EXPECT_TRUE(manager.enqueueOne(server_.Url("/ok/2.mp3"), dir_ / "next.mp3", "next.mp3"));
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 3; }));
    EXPECT_TRUE(outcomes.back().ok);
}

TEST_F(DownloadManagerTest, ADroppedJobReportedLastStillGivesOneAnnouncement) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    options.maxParallel = 1;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome&) { ++finished; });
    ASSERT_EQ(manager.enqueueMany({Job("/ok/1.mp3", "a.mp3"), Job("/ok/2.mp3", "b.mp3")}), 2);
    // The first job's result is on its way when the waiting one is dropped.
    ASSERT_TRUE(dispatcher_.waitForTask());
    ASSERT_TRUE(manager.cancel(1));
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
    // Anything still posted is run after both outcomes, to show no second announcement follows.
    dispatcher_.runPending();
    EXPECT_EQ(announcer_.said(), std::vector<std::string>{"1 complete, 1 failed"});
    // Only one request was made: the cancelled job never reached the server.
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(DownloadManagerTest, AFullDiskStopsTheBatchWithOneMessage) {
    DownloadManagerOptions options;
    // 2^62 bytes.
    options.reserveBytes = std::uint64_t{1} << 62;  // more than any disk has free
    options.maxParallel = 1;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome& o) {
        EXPECT_EQ(o.failure, DownloadFailure::DiskFull);
        ++finished;
    });
    ASSERT_EQ(manager.enqueueMany({Job("/ok/1.mp3", "1.mp3"), Job("/ok/2.mp3", "2.mp3"),
                                   Job("/ok/3.mp3", "3.mp3")}),
              3);
    // One DiskFull outcome and an empty queue: the other two jobs are dropped without each being
    // reported.
    ASSERT_TRUE(PumpUntil([&] { return finished == 1 && manager.pendingCount() == 0; }));
    // Any late task gets 200 ms to appear, so a second outcome or message would be caught.
    dispatcher_.waitForTask(std::chrono::milliseconds(200));
    dispatcher_.runPending();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(announcer_.said(), std::vector<std::string>{"Downloads stopped: the disk is full"});
    // No request was made and no file was created, which shows the space check comes before any
    // transfer.
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 0);
}

TEST_F(DownloadManagerTest, ShutdownAbortsJoinsAndReportsNothing) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome&) { ++finished; });
    ASSERT_EQ(manager.enqueueMany({Job("/slow/1", "s1.mp3"), Job("/slow/2", "s2.mp3"),
                                   Job("/hold/99", "s3.mp3"), Job("/slow/4", "s4.mp3")}),
              4);
    // With three running at once, three requests mean s1 to s3 are in flight and /slow/4 waits;
    // /hold/99 is never released.
    ASSERT_TRUE(WaitForRequests(3));
    // Shutdown happens only once a .part file exists, so the test also covers removing partial
    // files.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(dir_ / "s1.mp3.part"); }));
    const auto at = Clock::now();
    manager.shutdown();
    // Shutdown must abort the blocked transfers rather than wait for them to end.
    EXPECT_LT(Clock::now() - at, std::chrono::seconds(3));
    EXPECT_EQ(manager.activeCount(), 0);
    EXPECT_EQ(manager.pendingCount(), 0);
    // Tasks run after shutdown call no handler and announce nothing.
    dispatcher_.runPending();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(announcer_.said().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 0);
    // After shutdown the manager refuses new jobs, and no fourth request reaches the server.
    EXPECT_FALSE(manager.enqueueOne(server_.Url("/ok/1.mp3"), dir_ / "late.mp3", "late"));
    EXPECT_EQ(server_.RequestCount(), 3u);
}

// A batch clears what a crash left: .part files of a day and more, not the fresh ones, and the
// episode's own stale .part is replaced by the new download.
TEST_F(DownloadManagerTest, ABatchRemovesStalePartialFilesFirst) {
    // Moves a file's modification time the given number of hours into the past.
    const auto age = [](const fs::path& path, std::chrono::hours hours) {
        const auto when = fs::file_time_type::clock::now() - hours;
        fs::last_write_time(path, when);
    };
    test::WriteFile(dir_ / "crashed.mp3.part", "half");
    age(dir_ / "crashed.mp3.part", std::chrono::hours(25));
    test::WriteFile(dir_ / "e1.mp3.part", "older half");
    age(dir_ / "e1.mp3.part", std::chrono::hours(25));
    test::WriteFile(dir_ / "recent.mp3.part", "half");
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    DownloadManager manager(dispatcher_, announcer_, options);
    int finished = 0;
    manager.setFinishedHandler([&](const DownloadOutcome& o) {
        EXPECT_TRUE(o.ok);
        ++finished;
    });
    // The stale-file checks run right after this call, so the cleanup happens inside enqueueMany,
    // before it returns.
    ASSERT_EQ(manager.enqueueMany({Job("/ok/1.mp3", "e1.mp3")}), 1);
    EXPECT_FALSE(fs::exists(dir_ / "crashed.mp3.part"));
    // Less than a day old, so it is kept.
    EXPECT_TRUE(fs::exists(dir_ / "recent.mp3.part"));
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(test::ReadFile(dir_ / "e1.mp3"), "audio /ok/1.mp3");
    // The stale e1.mp3.part held different text, and neither it nor any new .part is left behind.
    EXPECT_FALSE(fs::exists(dir_ / "e1.mp3.part"));
}

// An episode that comes too slowly frees its slot: the next job runs.
TEST_F(DownloadManagerTest, ASlowEpisodeGivesUpItsSlot) {
    DownloadManagerOptions options;
    options.reserveBytes = 0;
    options.maxParallel = 1;
    // 400,000 bytes a second is about twice what /slow/ sends.
    options.minBytesPerSecond = 400000;  // more than /slow/ sends
    options.slowWindow = std::chrono::seconds(1);
    DownloadManager manager(dispatcher_, announcer_, options);
    std::vector<DownloadOutcome> outcomes;
    manager.setFinishedHandler([&](const DownloadOutcome& o) { outcomes.push_back(o); });
    ASSERT_EQ(manager.enqueueMany({Job("/slow/1", "s1.mp3"), Job("/ok/2.mp3", "o2.mp3")}), 2);
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }));
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].failure, DownloadFailure::Stalled)
        << DownloadFailureName(outcomes[0].failure);
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_FALSE(fs::exists(dir_ / "s1.mp3.part"));
}

TEST_F(DownloadManagerTest, ProcessWideManagerShutsDownOnce) {
    DownloadManager& manager = downloadManager(dispatcher_, announcer_);
    // Each call returns the same instance.
    EXPECT_EQ(&manager, &downloadManager(dispatcher_, announcer_));
    ASSERT_TRUE(manager.enqueueOne(server_.Url("/slow/1"), dir_ / "g.mp3", "g"));
    ASSERT_TRUE(WaitForRequests(1));
    ShutdownDownloads();
    // Calling it a second time is harmless; the first call has already aborted the slow download
    // and removed its .part file.
    ShutdownDownloads();
    EXPECT_EQ(manager.activeCount(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "g.mp3.part"));
}

}  // namespace
}  // namespace corvellum
