#include "playlist/folder_scan_job.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvellum {

// What the job and its workers share. Workers hold it by shared_ptr, so one left behind by a
// timed-out shutdown still finds it after the job is gone.
struct FolderScanJob::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;  // no worker posts once this is set
};

struct FolderScanJob::Request {
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> found{0};
    // The rest is touched on the UI thread only.
    std::uint64_t startMs = 0;
    bool finished = false;
    bool slowSaid = false;
    std::function<void()> slow;
};

namespace {

void RunInline(const FolderScanJob::Work& work, const FolderScanJob::Done& done,
               std::atomic<bool>& cancel, std::atomic<std::size_t>& found) {
    FolderExpansion result = work(ScanControl(&cancel, &found));
    if (done) done(std::move(result));
}

}  // namespace

FolderScanJob::FolderScanJob(Dispatcher* dispatcher, const Clock* clock)
    : dispatcher_(dispatcher),
      clock_(clock ? *clock : steady_),
      shared_(std::make_shared<Shared>()) {}

FolderScanJob::~FolderScanJob() {
    shutdown();
}

std::uint64_t FolderScanJob::start(Work work, Done done, std::function<void()> slow) {
    cancel();
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed) return 0;
    }
    auto request = std::make_shared<Request>();
    request->startMs = clock_.nowMs();
    request->slow = std::move(slow);
    current_ = request;
    const std::uint64_t generation = ++generation_;

    if (!dispatcher_) {
        request->finished = true;
        RunInline(work, done, request->cancel, request->found);
        return generation;
    }

    // Held apart from the thread so a thread that cannot start leaves them to run here.
    struct Task {
        Work work;
        Done done;
    };
    auto task = std::make_shared<Task>(Task{std::move(work), std::move(done)});
    auto body = [shared = shared_, request, task, dispatcher = dispatcher_] {
        FolderExpansion result = task->work(ScanControl(&request->cancel, &request->found));
        task->work = nullptr;  // what it holds goes now, on this thread
        std::lock_guard lock(shared->mutex);
        if (!shared->closed && !request->cancel.load()) {
            dispatcher->post(
                [request, done = std::move(task->done), result = std::move(result)]() mutable {
                    // A newer request or a cancel may have come while this task waited.
                    if (request->cancel.load()) return;
                    request->finished = true;
                    request->slow = nullptr;
                    if (done) done(std::move(result));
                });
        }
        task->done = nullptr;
        --shared->running;
        shared->idle.notify_all();
    };
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->running;
    }
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: scanning here is slow but still right.
        {
            std::lock_guard lock(shared_->mutex);
            --shared_->running;
        }
        request->finished = true;
        RunInline(task->work, task->done, request->cancel, request->found);
    }
    return generation;
}

void FolderScanJob::cancel() {
    if (!current_) return;
    current_->cancel.store(true);
    current_->slow = nullptr;
    current_.reset();
}

void FolderScanJob::shutdown() {
    cancel();
    std::unique_lock lock(shared_->mutex);
    shared_->closed = true;
    // A worker stuck in a system call on a dead mount cannot be stopped; it is left behind and,
    // seeing the job closed, never posts.
    shared_->idle.wait_for(lock, std::chrono::milliseconds(kScanShutdownWaitMs),
                           [this] { return shared_->running == 0; });
}

bool FolderScanJob::busy() const {
    return current_ && !current_->finished;
}

std::size_t FolderScanJob::found() const {
    return busy() ? current_->found.load(std::memory_order_relaxed) : 0;
}

void FolderScanJob::poll() {
    if (!busy() || current_->slowSaid) return;
    if (clock_.nowMs() - current_->startMs < kSlowScanMs) return;
    current_->slowSaid = true;
    // Copied: the notice may start or cancel a request and so drop current_.
    std::function<void()> slow = current_->slow;
    if (slow) slow();
}

}  // namespace corvellum
