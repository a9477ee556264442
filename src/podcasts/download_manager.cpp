/*
 * Runs podcast downloads on worker threads. An enqueue call checks the disk, puts the accepted
 * jobs on a pending queue and starts workers up to maxParallel. All state lives in one Shared
 * object under one mutex. Workers hold only a weak pointer to it and post progress and results
 * through the dispatcher; finished() then joins the thread, updates the batch counts, makes
 * announcements and starts the next job. A full disk ends the batch: the queue is dropped and
 * running jobs are cancelled. shutdown() stops everything and joins the threads.
 */
#include "podcasts/download_manager.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "common/log.h"
#include "i18n/translate.h"
#include "podcasts/podcast_rows.h"

namespace corvellum {
namespace {

// A queued job, with the id that cancel and the reports refer to.
struct Job {
    int id = 0;
    DownloadJob job;
};

// A started job. Its thread is joined in finished or in shutdown, and cancel is the flag the
// worker's request reads.
struct Running {
    DownloadJob job;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancel;
};

}  // namespace

// The manager owns this through a shared pointer. enable_shared_from_this gives workers and posted
// callbacks weak pointers, so a report that arrives after Shared is destroyed is dropped.
struct DownloadManager::Shared : std::enable_shared_from_this<DownloadManager::Shared> {
    Dispatcher* dispatcher = nullptr;
    Announcer* announcer = nullptr;
    DownloadManagerOptions options;

    mutable std::mutex mutex;
    std::deque<Job> pending;
    std::map<int, Running> active;
    // The URLs and target paths of pending and active jobs, so that a new job is checked
    // against them in one look-up each, however many wait.
    std::unordered_set<std::string> busyUrls;
    std::set<std::filesystem::path> busyPaths;
    // Ids only increase, across all batches, so a late report cannot be taken for a newer job.
    int nextId = 0;
    // These counters cover the jobs of the most recent enqueue call that accepted any; the closing
    // announcement is built from them.
    int batchTotal = 0;
    int batchSucceeded = 0;
    int batchFailed = 0;
    bool batchStoppedByDisk = false;
    bool batchAnnounced = false;
    // Once set, nothing is accepted, started, counted or reported again.
    bool shutDown = false;

    // Touched on the UI thread only.
    std::function<void(const DownloadProgress&)> onProgress;
    std::function<void(const DownloadOutcome&)> onFinished;

    // Under the lock. Whether the file exists is asked before, outside the lock.
    bool accepts(const DownloadJob& job) const {
        if (shutDown || job.url.empty() || job.path.empty()) return false;
        // Jobs are marked busy one by one as they are accepted, so two jobs with the same URL or
        // path in one enqueueMany call also refuse the second.
        return busyUrls.count(job.url) == 0 && busyPaths.count(job.path) == 0;
    }

    // Under the lock: a job joins or leaves the pending and active ones.
    void markBusy(const DownloadJob& job) {
        busyUrls.insert(job.url);
        busyPaths.insert(job.path);
    }
    void unmarkBusy(const DownloadJob& job) {
        busyUrls.erase(job.url);
        busyPaths.erase(job.path);
    }
    void dropPending() {
        for (const Job& p : pending) unmarkBusy(p.job);
        pending.clear();
    }

    // Moves pending jobs onto threads while fewer than maxParallel are running. If a thread cannot
    // be created, the job counts as failed, and its outcome is posted after the lock is released,
    // to be reported through finished with ran false.
    void startJobs() {
        std::vector<DownloadOutcome> failedToStart;
        {
            std::lock_guard lock(mutex);
            while (!shutDown && static_cast<int>(active.size()) < options.maxParallel &&
                   !pending.empty()) {
                Job next = std::move(pending.front());
                pending.pop_front();
                auto cancel = std::make_shared<std::atomic<bool>>(false);
                try {
                    std::thread thread(&Shared::work, weak_from_this(), dispatcher, options,
                                       next.id, next.job, cancel);
                    active.emplace(next.id, Running{next.job, std::move(thread), cancel});
                } catch (const std::system_error&) {
                    unmarkBusy(next.job);
                    ++batchFailed;
                    failedToStart.push_back({next.id, next.job.title, next.job.path, false,
                                             DownloadFailure::Network, 0});
                }
            }
        }
        for (DownloadOutcome& outcome : failedToStart) {
            std::weak_ptr<Shared> weak = weak_from_this();
            dispatcher->post([weak, outcome] {
                if (auto self = weak.lock()) self->finished(outcome, false);
            });
        }
    }

    // The worker: one job, its own copies, the shared cancel flag; it touches nothing else.
    static void work(std::weak_ptr<Shared> weak, Dispatcher* dispatcher,
                     DownloadManagerOptions options, int id, DownloadJob job,
                     std::shared_ptr<std::atomic<bool>> cancel) {
        // The error code is not checked; the download is tried in any case.
        std::error_code ec;
        if (job.path.has_parent_path())
            std::filesystem::create_directories(job.path.parent_path(), ec);
        HttpDownloadRequest request;
        request.url = job.url;
        request.target = job.path;
        request.origin = job.origin;
        request.cancel = cancel.get();
        request.connectTimeout = options.connectTimeout;
        request.receiveTimeout = options.receiveTimeout;
        request.minBytesPerSecond = options.minBytesPerSecond;
        request.slowWindow = options.slowWindow;
        request.totalTimeout = options.totalTimeout;
        request.maxBytes = options.maxBytes;
        request.reserveBytes = options.reserveBytes;
        request.progress = [&](std::uint64_t received, std::uint64_t total) {
            DownloadProgress progress{id, job.title, received, total};
            // Progress is posted rather than handed to onProgress here, because the handlers are
            // touched on the UI thread only.
            dispatcher->post([weak, progress] {
                if (auto self = weak.lock()) self->progressed(progress);
            });
        };
        const HttpDownloadResult result = HttpDownload(request);
        // Cancellation is expected, so it is not logged.
        if (!result.ok && result.failure != DownloadFailure::Cancelled) {
            LogWriteF("DOWNLOAD", "%s: %s (HTTP %u, curl %u, %llu bytes)", job.url.c_str(),
                      DownloadFailureName(result.failure), result.status, result.curlCode,
                      static_cast<unsigned long long>(result.bytes));
        }
        DownloadOutcome outcome{id, job.title, job.path, result.ok, result.failure, result.status};
        dispatcher->post([weak, outcome] {
            if (auto self = weak.lock()) self->finished(outcome, true);
        });
    }

    void progressed(const DownloadProgress& progress) {
        {
            std::lock_guard lock(mutex);
            if (shutDown || active.count(progress.id) == 0) return;  // an old job's late report
        }
        if (onProgress) onProgress(progress);
    }

    // ran: the job had a thread and is counted here; otherwise (it never started, or was
    // dropped from the queue) it was counted when that happened and is only reported.
    void finished(const DownloadOutcome& outcome, bool ran) {
        // The thread is moved out under the lock and joined after the lock is released, so no
        // other caller waits on the mutex while the worker exits.
        std::thread thread;
        bool allDone = false;
        bool diskFull = false;
        int total = 0, succeeded = 0, failed = 0;
        bool stoppedByDisk = false;
        {
            std::lock_guard lock(mutex);
            if (shutDown) return;
            if (ran) {
                const auto it = active.find(outcome.id);
                if (it == active.end()) return;
                thread = std::move(it->second.thread);
                unmarkBusy(it->second.job);
                active.erase(it);
                outcome.ok ? ++batchSucceeded : ++batchFailed;
            }
            if (outcome.failure == DownloadFailure::DiskFull && !batchStoppedByDisk) {
                // The rest would fail the same way: stop the batch and say why once.
                diskFull = true;
                batchStoppedByDisk = true;
                // Each dropped pending job counts as failed at once. Running jobs are only told to
                // cancel and are counted when their own reports arrive. Example: with 5 pending,
                // the failing report adds 1 and the drop adds 5.
                batchFailed += static_cast<int>(pending.size());
                dropPending();
                for (auto& [id, running] : active) running.cancel->store(true);
            }
            // Said once per batch, whichever report comes last.
            allDone = active.empty() && pending.empty() && !batchAnnounced;
            if (allDone) batchAnnounced = true;
            total = batchTotal;
            succeeded = batchSucceeded;
            failed = batchFailed;
            stoppedByDisk = batchStoppedByDisk;
        }
        if (thread.joinable()) thread.join();  // it has posted its result: only its exit remains
        if (diskFull) {
            announcer->announce(Translate("Downloads stopped: the disk is full"), true);
        }
        if (onFinished) onFinished(outcome);
        // A batch stopped by a full disk has already had its disk-full message, so no summary
        // follows. Example: 3 jobs, 2 succeeded and 1 failed gives "2 complete, 1 failed".
        if (allDone && total > 0 && !stoppedByDisk) {
            if (total == 1) {
                announcer->announce(Translate(failed == 0 && succeeded > 0 ? "Download complete"
                                                                           : "Download failed"),
                                    true);
            } else if (failed > 0) {
                announcer->announce(FillNumbers("%d complete, %d failed", {succeeded, failed}),
                                    true);
            } else {
                announcer->announce(FillNumbers("%d downloads complete", {succeeded}), true);
            }
        }
        // A freed slot lets the next pending job start. After a disk-full stop the queue is empty,
        // so nothing starts.
        startJobs();
    }
};

DownloadManager::DownloadManager(Dispatcher& dispatcher, Announcer& announcer,
                                 DownloadManagerOptions options)
    : shared_(std::make_shared<Shared>()) {
    shared_->dispatcher = &dispatcher;
    shared_->announcer = &announcer;
    shared_->options = options;
    // With maxParallel below 1, startJobs could never start a job.
    if (shared_->options.maxParallel < 1) shared_->options.maxParallel = 1;
}

DownloadManager::~DownloadManager() {
    shutdown();
}

bool DownloadManager::enqueueOne(const std::string& url, const std::filesystem::path& path,
                                 const std::string& title, const std::string& origin) {
    // True only when this single job was accepted: not on disk yet, not busy, and not after
    // shutdown.
    return enqueueMany({DownloadJob{title, path, url, origin}}) == 1;
}

int DownloadManager::enqueueMany(const std::vector<DownloadJob>& jobs) {
    // Before the new jobs exist, so none of their own .part files can be taken for stale ones;
    // a running download holds its file locked and is left alone.
    std::set<std::filesystem::path> folders;
    for (const DownloadJob& job : jobs) {
        if (job.path.has_parent_path()) folders.insert(job.path.parent_path());
    }
    for (const std::filesystem::path& folder : folders) {
        // Each folder is cleaned once, however many jobs share it.
        const int removed = RemoveStalePartials(folder, shared_->options.stalePartAge);
        if (removed > 0) {
            LogWriteF("DOWNLOAD", "removed %d stale partial files from %s", removed,
                      folder.c_str());
        }
    }
    // The disk is asked first, without the lock: a long list must not hold up the reports.
    std::vector<const DownloadJob*> absent;
    absent.reserve(jobs.size());
    for (const DownloadJob& job : jobs) {
        std::error_code ec;
        // Because of symlink_status, a dangling link at the target also counts as present, and the
        // job is left out.
        if (!std::filesystem::exists(std::filesystem::symlink_status(job.path, ec))) {
            absent.push_back(&job);
        }
    }
    int accepted = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->shutDown) return 0;
        // Refused jobs are not counted as failed or skipped; the return value tells the caller how
        // many were taken.
        for (const DownloadJob* job : absent) {
            if (!shared_->accepts(*job)) continue;
            shared_->pending.push_back({shared_->nextId++, *job});
            shared_->markBusy(*job);
            ++accepted;
        }
        if (accepted > 0) {
            // A new batch replaces the counts of any batch still running, so the summary speaks
            // only of this call. Jobs of the earlier batch that finish later still add to these
            // counts.
            shared_->batchTotal = accepted;
            shared_->batchSucceeded = 0;
            shared_->batchFailed = 0;
            shared_->batchStoppedByDisk = false;
            shared_->batchAnnounced = false;
        }
    }
    if (accepted > 0) shared_->startJobs();
    return accepted;
}

bool DownloadManager::cancel(int id) {
    bool droppedPending = false;
    // Title and path are filled in only when the id is found among the pending jobs.
    DownloadOutcome outcome{id, {}, {}, false, DownloadFailure::Cancelled, 0};
    {
        std::lock_guard lock(shared_->mutex);
        // A running job is only flagged here; the result its worker posts later reports it. An
        // unknown id gives false.
        if (const auto it = shared_->active.find(id); it != shared_->active.end()) {
            it->second.cancel->store(true);
            return true;
        }
        for (auto it = shared_->pending.begin(); it != shared_->pending.end(); ++it) {
            if (it->id == id) {
                outcome.title = it->job.title;
                outcome.path = it->job.path;
                shared_->unmarkBusy(it->job);
                shared_->pending.erase(it);
                ++shared_->batchFailed;
                droppedPending = true;
                break;
            }
        }
    }
    if (!droppedPending) return false;
    // Counted and reported like a job that ran and failed.
    std::weak_ptr<Shared> weak = shared_;
    shared_->dispatcher->post([weak, outcome] {
        if (auto self = weak.lock()) self->finished(outcome, false);
    });
    return true;
}

// Threads are moved out and joined after the lock is released. Results they post then find
// shutDown set and are ignored, so no handler or announcement runs afterwards. A second call, such
// as the destructor's after ShutdownDownloads, finds nothing to join.
void DownloadManager::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->shutDown = true;
        shared_->dropPending();
        for (auto& [id, running] : shared_->active) {
            running.cancel->store(true);
            threads.push_back(std::move(running.thread));
        }
        shared_->active.clear();
        shared_->busyUrls.clear();
        shared_->busyPaths.clear();
    }
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

// The handler is stored without the lock; set it from the UI thread, where progressed and finished
// read it.
void DownloadManager::setProgressHandler(std::function<void(const DownloadProgress&)> handler) {
    shared_->onProgress = std::move(handler);
}

void DownloadManager::setFinishedHandler(std::function<void(const DownloadOutcome&)> handler) {
    shared_->onFinished = std::move(handler);
}

// Returns a copy, which can be passed to BuildDownloadJobs as busyPaths so new names avoid queued
// and running files.
std::set<std::filesystem::path> DownloadManager::busyPaths() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->busyPaths;
}

int DownloadManager::activeCount() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->active.size());
}

int DownloadManager::pendingCount() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->pending.size());
}

namespace {
std::mutex gManagerMutex;
std::unique_ptr<DownloadManager> gManager;
}  // namespace

// The manager is created on the first call; later calls ignore their arguments and return the same
// one.
DownloadManager& downloadManager(Dispatcher& dispatcher, Announcer& announcer) {
    std::lock_guard lock(gManagerMutex);
    if (!gManager) gManager = std::make_unique<DownloadManager>(dispatcher, announcer);
    return *gManager;
}

// The manager stays in place but shut down, so it accepts no more jobs afterwards.
void ShutdownDownloads() {
    std::lock_guard lock(gManagerMutex);
    if (gManager) gManager->shutdown();
}

}  // namespace corvellum
