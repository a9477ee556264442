/*
 * Runs the slow half of media opens, either inline on the caller's thread or on one thread per
 * open, and hands each result back through a dispatcher. The threaded executor keeps its state in
 * a shared record that each worker holds by shared pointer, so a worker abandoned at shutdown
 * still has valid state to update. run registers a Job and starts its thread. The worker marks the
 * job finished and posts done under the mutex. A watcher thread posts each job's slow notice once
 * its deadline passes. Finished jobs are joined by the next run or by shutDown, which cancels all
 * jobs, waits a grace period, clears the dispatcher and detaches the rest.
 */
#include "playback/open_executor.h"

#include <algorithm>
#include <list>
#include <system_error>
#include <utility>

namespace corvellum {

namespace {

class Inline final : public OpenExecutor {
  public:
    // The slow callback is ignored: done is called on the caller's thread before run returns, so
    // the work never stays pending.
    void run(Work work, engine::CancelFlag cancel, Done done, std::function<void()>) override {
        done(work(cancel));
    }
};

}  // namespace

OpenExecutor& InlineOpenExecutor() {
    // A function-local static, created on first call; it holds no state, so one instance serves
    // every caller.
    static Inline executor;
    return executor;
}

struct ThreadOpenExecutor::Job {
    engine::CancelFlag cancel;
    // Set in run to the start time plus slowDelay_; the watcher compares it with now.
    std::chrono::steady_clock::time_point slowAt;
    std::function<void()> slow;  // emptied once posted
    // Set under the shared mutex by the worker, or by run when no thread could be started;
    // reapLocked takes only jobs with it set.
    bool finished = false;
    std::thread thread;
};

// Outlives the executor when a stuck open is abandoned: the thread still reaches it.
struct ThreadOpenExecutor::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    Dispatcher* dispatcher = nullptr;  // null once shut down: nothing more is posted
    // Set by shutDown; it makes run refuse new work and ends the watcher's loop.
    bool stopping = false;
    // Shared pointers, because each worker lambda holds its own reference to its Job.
    std::list<std::shared_ptr<Job>> jobs;

    // Joins the threads of finished jobs and forgets them. Called with the mutex held.
    void reapLocked(std::vector<std::thread>* toJoin) {
        // erase returns the following element, so the iterator advances only when the job is kept.
        for (auto it = jobs.begin(); it != jobs.end();) {
            if ((*it)->finished) {
                toJoin->push_back(std::move((*it)->thread));
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
};

ThreadOpenExecutor::ThreadOpenExecutor(Dispatcher& dispatcher, std::chrono::milliseconds slowDelay)
    : shared_(std::make_shared<Shared>()), slowDelay_(slowDelay) {
    shared_->dispatcher = &dispatcher;
    try {
        // The watcher captures this, not the shared record; shutDown joins it before the executor
        // is gone.
        watcher_ = std::thread([this] { watchSlowJobs(); });
    } catch (const std::system_error&) {
        // Without the watcher opens still work; only the slow notice is lost.
    }
}

ThreadOpenExecutor::~ThreadOpenExecutor() {
    shutDown();
}

void ThreadOpenExecutor::run(Work work, engine::CancelFlag cancel, Done done,
                             std::function<void()> slow) {
    // shutDown and the watcher both dereference job->cancel, so a job without a flag is given a
    // fresh one.
    if (!cancel) cancel = engine::MakeCancelFlag();
    auto job = std::make_shared<Job>();
    job->cancel = cancel;
    // Example: with the default 1 s delay, an open started at t becomes due for its slow notice at
    // t + 1 s.
    job->slowAt = std::chrono::steady_clock::now() + slowDelay_;
    job->slow = std::move(slow);
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(shared_->mutex);
        // Finished threads are reaped on each run so they do not pile up between opens; the joins
        // wait until the lock is released.
        shared_->reapLocked(&finished);
        if (shared_->stopping) {
            // Closing: the open is dropped like a superseded one.
            for (auto& t : finished) t.join();
            return;
        }
        // Registered before its thread starts, so shutDown and the watcher already see it.
        shared_->jobs.push_back(job);
    }
    for (auto& t : finished) t.join();

    // The worker keeps its own copy, so the shared record outlives the executor if the thread is
    // abandoned.
    std::shared_ptr<Shared> shared = shared_;
    auto body = [shared, job, work = std::move(work), done = std::move(done)]() mutable {
        PreparedMedia result = work(job->cancel);
        std::lock_guard lock(shared->mutex);
        job->finished = true;
        job->slow = nullptr;
        // Checked and posted under the mutex, so shutDown cannot clear the dispatcher between the
        // test and the post.
        if (shared->dispatcher) {
            shared->dispatcher->post([done = std::move(done), result]() mutable { done(result); });
        } else if (result.source != 0) {
            // Nobody will take it any more.
            engine::FreeStream(result.source);
        }
        // Wakes shutDown's grace wait and the watcher.
        shared->changed.notify_all();
    };
    // Held while the thread is created: the worker cannot set finished until this lock is
    // released, so job->thread is always assigned before reapLocked can take it.
    std::lock_guard lock(shared_->mutex);
    try {
        job->thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        // No thread to be had: report the open as failed rather than leave it pending.
        job->finished = true;
        if (shared_->dispatcher) {
            PreparedMedia failed;
            failed.error = engine::kErrorMem;
            shared_->dispatcher->post([done, failed] { done(failed); });
        }
    }
    // Wakes the watcher so its next wait includes the new job's deadline.
    shared_->changed.notify_all();
}

void ThreadOpenExecutor::watchSlowJobs() {
    std::unique_lock lock(shared_->mutex);
    while (!shared_->stopping) {
        // max stands for no pending deadline; the watcher then waits until notified.
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (auto& job : shared_->jobs) {
            // A notice is handled at most once: slow is emptied here, or by the worker when it
            // ends.
            if (job->finished || !job->slow) continue;
            if (job->slowAt <= now) {
                // A cancelled open, or one whose executor has shut down, gets no notice, but its
                // slow callback is still dropped.
                if (!job->cancel->load() && shared_->dispatcher) {
                    shared_->dispatcher->post(std::move(job->slow));
                }
                job->slow = nullptr;
            } else {
                // Example: with jobs due at 1.0 s and 1.4 s and now at 0.5 s, the watcher sleeps
                // until 1.0 s.
                next = std::min(next, job->slowAt);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max()) {
            // A spurious wake-up is harmless: the loop just scans the list again.
            shared_->changed.wait(lock);
        } else {
            shared_->changed.wait_until(lock, next);
        }
    }
}

void ThreadOpenExecutor::shutDown(std::chrono::milliseconds grace) {
    std::vector<std::thread> finished;
    std::list<std::shared_ptr<Job>> stuck;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        // Done under the same lock that run checks stopping with, so no job can register after the
        // flags are set.
        for (auto& job : shared_->jobs) job->cancel->store(true);
        shared_->changed.notify_all();
        // Re-checked on every notify from a worker; it returns early once all jobs are finished.
        shared_->changed.wait_for(lock, grace, [this] {
            return std::all_of(shared_->jobs.begin(), shared_->jobs.end(),
                               [](const auto& job) { return job->finished; });
        });
        shared_->reapLocked(&finished);
        stuck.swap(shared_->jobs);
        // From here a worker that ends posts nothing and frees its source itself.
        shared_->dispatcher = nullptr;
    }
    for (auto& t : finished) t.join();
    // A name lookup cannot be interrupted; its thread ends on its own and posts nothing.
    for (auto& job : stuck) {
        // The detached thread keeps its Job and the shared record alive through the pointers it
        // captured.
        if (job->thread.joinable()) job->thread.detach();
    }
    // The watcher leaves its loop because stopping is set and it was notified.
    if (watcher_.joinable()) watcher_.join();
}

int ThreadOpenExecutor::running() const {
    std::lock_guard lock(shared_->mutex);
    // Jobs that are finished but not yet reaped stay in the list and are not counted.
    return static_cast<int>(std::count_if(shared_->jobs.begin(), shared_->jobs.end(),
                                          [](const auto& job) { return !job->finished; }));
}

}  // namespace corvellum
