#include "common/background_tasks.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace corvellum {

struct BackgroundTasks::Task {
    CancelFlag cancel;
    std::chrono::steady_clock::time_point slowAt;
    std::function<void()> slow;  // emptied once posted or finished
    bool finished = false;
    std::thread thread;
};

// Outlives the object when a stuck task is left behind: its thread still reaches it.
struct BackgroundTasks::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    Dispatcher* dispatcher = nullptr;  // null once shut down: nothing more is posted
    bool stopping = false;
    std::list<std::shared_ptr<Task>> tasks;

    // Takes the threads of finished tasks out for joining. Called with the mutex held.
    void reapLocked(std::vector<std::thread>* toJoin) {
        for (auto it = tasks.begin(); it != tasks.end();) {
            if ((*it)->finished) {
                toJoin->push_back(std::move((*it)->thread));
                it = tasks.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

void JoinAll(std::vector<std::thread>& threads) {
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
}

}  // namespace

BackgroundTasks::BackgroundTasks(Dispatcher* dispatcher, std::chrono::milliseconds slowDelay)
    : shared_(std::make_shared<Shared>()), slowDelay_(slowDelay) {
    shared_->dispatcher = dispatcher;
    if (!dispatcher) return;
    try {
        watcher_ = std::thread([this] { watchSlowTasks(); });
    } catch (const std::system_error&) {
        // Without the watcher tasks still run; only the slow notice is lost.
    }
}

BackgroundTasks::~BackgroundTasks() {
    shutDown();
}

bool BackgroundTasks::run(Work work, CancelFlag cancel, std::function<void()> slow) {
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    auto task = std::make_shared<Task>();
    task->cancel = cancel;
    task->slowAt = std::chrono::steady_clock::now() + slowDelay_;
    task->slow = std::move(slow);
    std::vector<std::thread> finished;
    bool inline_ = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->reapLocked(&finished);
        if (shared_->stopping) {
            JoinAll(finished);
            return false;
        }
        inline_ = shared_->dispatcher == nullptr;
        if (!inline_) shared_->tasks.push_back(task);
    }
    JoinAll(finished);
    if (inline_) {
        Result result = work(cancel);
        if (result.apply) result.apply();
        return true;
    }

    // Held apart from the thread, so that a thread that cannot start leaves it to run here.
    auto job = std::make_shared<Work>(std::move(work));
    std::shared_ptr<Shared> shared = shared_;
    auto body = [shared, task, job] {
        Result result = (*job)(task->cancel);
        *job = nullptr;  // what it holds goes now, on this thread
        std::lock_guard lock(shared->mutex);
        task->finished = true;
        task->slow = nullptr;
        // A task cancelled by now has no one waiting for it: nothing is posted.
        if (shared->dispatcher && !task->cancel->load()) {
            if (result.apply) shared->dispatcher->post(std::move(result.apply));
        } else if (result.drop) {
            result.drop();
        }
        shared->changed.notify_all();
    };
    std::unique_lock lock(shared_->mutex);
    try {
        task->thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        // No thread to be had: do the work here, slow but still right.
        task->finished = true;
        lock.unlock();
        Result result = (*job)(cancel);
        if (result.apply) result.apply();
        return true;
    }
    shared_->changed.notify_all();
    return true;
}

void BackgroundTasks::watchSlowTasks() {
    std::unique_lock lock(shared_->mutex);
    while (!shared_->stopping) {
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (auto& task : shared_->tasks) {
            if (task->finished || !task->slow) continue;
            if (task->slowAt <= now) {
                if (!task->cancel->load() && shared_->dispatcher) {
                    shared_->dispatcher->post(std::move(task->slow));
                }
                task->slow = nullptr;
            } else {
                next = std::min(next, task->slowAt);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max()) {
            shared_->changed.wait(lock);
        } else {
            shared_->changed.wait_until(lock, next);
        }
    }
}

void BackgroundTasks::shutDown(std::chrono::milliseconds grace) {
    std::vector<std::thread> finished;
    std::list<std::shared_ptr<Task>> stuck;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        for (auto& task : shared_->tasks) task->cancel->store(true);
        shared_->changed.notify_all();
        shared_->changed.wait_for(lock, grace, [this] {
            return std::all_of(shared_->tasks.begin(), shared_->tasks.end(),
                               [](const auto& task) { return task->finished; });
        });
        shared_->reapLocked(&finished);
        stuck.swap(shared_->tasks);
        shared_->dispatcher = nullptr;
    }
    JoinAll(finished);
    // A name lookup or a hung mount cannot be interrupted; the thread ends on its own.
    for (auto& task : stuck) {
        if (task->thread.joinable()) task->thread.detach();
    }
    if (watcher_.joinable()) watcher_.join();
}

int BackgroundTasks::running() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(std::count_if(shared_->tasks.begin(), shared_->tasks.end(),
                                          [](const auto& task) { return !task->finished; }));
}

}  // namespace corvellum
