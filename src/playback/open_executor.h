// Where the slow half of opening media runs. The window's thread starts an open and gets the
// result back as a task; it never waits on a disk, a server or a name lookup itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/dispatcher.h"
#include "engine/engine.h"

namespace corvellum {

// What the worker half of an open hands back: a source ready to play, or why there is none.
struct PreparedMedia {
    engine::Handle source = 0;
    int error = engine::kErrorOk;  // the engine's error when source is 0
};

class OpenExecutor {
  public:
    using Work = std::function<PreparedMedia(const engine::CancelFlag& cancel)>;
    using Done = std::function<void(PreparedMedia result)>;

    virtual ~OpenExecutor() = default;

    // Runs work and hands its result to done on the window's thread. `slow` runs there instead
    // (before done) when work is still busy after the executor's slow delay.
    virtual void run(Work work, engine::CancelFlag cancel, Done done,
                     std::function<void()> slow) = 0;
};

// Runs the work on the calling thread and calls done before returning: the synchronous form
// that tests and tools use.
OpenExecutor& InlineOpenExecutor();

// One thread per open, so that a cancelled open stuck in a name lookup (which nothing can
// interrupt) is abandoned instead of delaying the next one. Results and slow notices are
// posted through the dispatcher.
class ThreadOpenExecutor final : public OpenExecutor {
  public:
    explicit ThreadOpenExecutor(Dispatcher& dispatcher,
                                std::chrono::milliseconds slowDelay = std::chrono::seconds(1));
    ~ThreadOpenExecutor() override;

    void run(Work work, engine::CancelFlag cancel, Done done, std::function<void()> slow) override;

    // Cancels every open, waits up to `grace` for them to end and detaches what is still stuck
    // (it then posts nothing). Later runs are refused. Called before the dispatcher closes.
    void shutDown(std::chrono::milliseconds grace = std::chrono::seconds(3));

    // Opens that have not finished yet (for tests).
    int running() const;

  private:
    struct Shared;
    struct Job;

    void watchSlowJobs();

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds slowDelay_;
    std::thread watcher_;
};

}  // namespace corvellum
