// Episode downloads in the background: at most three at once on threads of their own, the rest
// waiting in order. Progress and results reach the UI thread through the dispatcher; the
// outcome of a batch is announced there. ShutdownDownloads aborts every transfer and joins its
// thread, leaving no partial file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/announcer.h"
#include "common/dispatcher.h"
#include "podcasts/download_jobs.h"
#include "storage/http_download.h"

namespace corvellum {

struct DownloadManagerOptions {
    int maxParallel = 3;
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::milliseconds receiveTimeout{60'000};
    // Slower than this on average over the window is a stall.
    std::uint32_t minBytesPerSecond = 512;
    std::chrono::milliseconds slowWindow{120'000};
    // An episode has an end: a transfer that is not done after this long is given up.
    std::chrono::milliseconds totalTimeout{std::chrono::hours(6)};
    std::uint64_t maxBytes = std::uint64_t{4} << 30;       // largest episode accepted
    std::uint64_t reserveBytes = std::uint64_t{16} << 20;  // free space kept on the disk
    // A batch first removes the .part files older than this that a crash left in its folders.
    std::chrono::seconds stalePartAge{std::chrono::hours(24)};
};

struct DownloadProgress {
    int id = 0;
    std::string title;
    std::uint64_t received = 0;
    std::uint64_t total = 0;  // 0 when unknown
};

struct DownloadOutcome {
    int id = 0;
    std::string title;
    std::filesystem::path path;
    bool ok = false;
    DownloadFailure failure = DownloadFailure::None;
    std::uint32_t status = 0;
};

class DownloadManager {
  public:
    // The dispatcher and announcer must outlive the manager's threads, which shutdown() joins.
    DownloadManager(Dispatcher& dispatcher, Announcer& announcer,
                    DownloadManagerOptions options = {});
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Any thread (a long list from a worker: every file is looked for on the disk). A job whose
    // url or path is pending or running, or whose file exists, is dropped. Each call starts a
    // new batch (its counters start at 0) and clears stale partial files out of the batch's
    // folders. Returns the number taken.
    bool enqueueOne(const std::string& url, const std::filesystem::path& path,
                    const std::string& title, const std::string& origin = {});
    int enqueueMany(const std::vector<DownloadJob>& jobs);

    // UI thread. A pending job is dropped, a running one aborted (its partial file deleted);
    // either counts as failed. False when the id is unknown.
    bool cancel(int id);

    // Aborts the running transfers, drops the pending jobs and joins every thread. Nothing is
    // announced or reported afterwards, and nothing new is accepted.
    void shutdown();

    // UI thread; called on the UI thread.
    void setProgressHandler(std::function<void(const DownloadProgress&)> handler);
    void setFinishedHandler(std::function<void(const DownloadOutcome&)> handler);

    // Target paths of pending and running jobs (for BuildDownloadJobs).
    std::set<std::filesystem::path> busyPaths() const;
    int activeCount() const;
    int pendingCount() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// The process-wide manager, created by the first call with the UI's dispatcher and announcer.
DownloadManager& downloadManager(Dispatcher& dispatcher, Announcer& announcer);
// At program exit, before the dispatcher closes: shuts the process-wide manager down if it exists.
void ShutdownDownloads();

}  // namespace corvellum
