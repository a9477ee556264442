// Slow work (opening media, reading folders, fetching) away from the window's thread. Each task
// runs on a thread of its own, so one stuck in a call nothing can interrupt (a name lookup, a
// hung mount) never delays the next; its result comes back as a task on the dispatcher. Which
// result still counts is the caller's business (a generation or a cancel flag it checks).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "common/dispatcher.h"

namespace corvellum {

// Set from any thread to ask a task to give up.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class BackgroundTasks {
  public:
    // What a task hands back: `apply` runs on the window's thread; `drop` (optional) runs on the
    // task's thread instead when the result is not delivered: the task was cancelled by the time
    // it ended, or the program closes.
    struct Result {
        std::function<void()> apply;
        std::function<void()> drop;
    };
    using Work = std::function<Result(const CancelFlag& cancel)>;

    // Without a dispatcher every task runs on the caller's thread, apply included, before run()
    // returns: the synchronous form tests and tools use.
    explicit BackgroundTasks(Dispatcher* dispatcher,
                             std::chrono::milliseconds slowDelay = std::chrono::seconds(1));
    // Shuts down.
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Starts work. `slow` is posted when the task is still running, and not cancelled, after
    // the slow delay. False after shutDown (nothing runs).
    bool run(Work work, CancelFlag cancel = {}, std::function<void()> slow = {});

    // Cancels every task, waits up to `grace` for them and leaves behind what is still stuck (it
    // then posts nothing and drops its result). Later runs are refused. Called before the
    // dispatcher closes; safe to call more than once.
    void shutDown(std::chrono::milliseconds grace = std::chrono::seconds(3));

    // Tasks that have not finished yet.
    int running() const;

  private:
    struct Shared;
    struct Task;

    void watchSlowTasks();

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds slowDelay_;
    std::thread watcher_;
};

}  // namespace corvellum
