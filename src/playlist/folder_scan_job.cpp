#include "playlist/folder_scan_job.h"

#include <utility>

namespace corvellum {

struct FolderScanJob::Request {
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<std::size_t> found{0};
    bool finished = false;  // UI thread only
};

FolderScanJob::FolderScanJob(Dispatcher* dispatcher, std::chrono::milliseconds slowDelay)
    : tasks_(dispatcher, slowDelay) {}

FolderScanJob::~FolderScanJob() {
    shutdown();
}

std::uint64_t FolderScanJob::start(Work work, Done done, std::function<void()> slow) {
    cancel();
    if (closed_) return 0;
    auto request = std::make_shared<Request>();
    current_ = request;
    const std::uint64_t generation = ++generation_;
    auto onSlow = [request, slow = std::move(slow)] {
        // A newer request or a cancel may have come while this notice waited.
        if (slow && !request->cancel->load()) slow();
    };
    tasks_.run(
        [request, work = std::move(work), done = std::move(done)](const CancelFlag& cancel) {
            FolderExpansion result = work(ScanControl(cancel.get(), &request->found));
            return BackgroundTasks::Result{[request, done, result = std::move(result)]() mutable {
                                               if (request->cancel->load()) return;
                                               request->finished = true;
                                               if (done) done(std::move(result));
                                           },
                                           {}};
        },
        request->cancel, std::move(onSlow));
    return generation;
}

void FolderScanJob::cancel() {
    if (!current_) return;
    current_->cancel->store(true);
    current_.reset();
}

void FolderScanJob::shutdown() {
    cancel();
    closed_ = true;
    // A worker stuck in a system call on a dead mount cannot be stopped; it is left behind and
    // never posts.
    tasks_.shutDown(std::chrono::milliseconds(kScanShutdownWaitMs));
}

bool FolderScanJob::busy() const {
    return current_ && !current_->finished;
}

std::size_t FolderScanJob::found() const {
    return busy() ? current_->found.load(std::memory_order_relaxed) : 0;
}

}  // namespace corvellum
