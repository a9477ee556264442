// Stands in for the UI thread's dispatcher: posted tasks wait until the test runs them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "common/dispatcher.h"

namespace corvellum::test {

class QueueDispatcher : public Dispatcher {
  public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        signal_.notify_all();
    }
    // Waits until at least one task is queued; false on time-out.
    bool waitForTask(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return signal_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
    }
    // Runs what is queued now (tasks they post wait for the next call).
    int runPending() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        return static_cast<int>(tasks.size());
    }

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace corvellum::test
