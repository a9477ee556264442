// The UI-thread dispatcher on the wx event loop: any thread posts, the loop runs the task.
#pragma once

#include <atomic>
#include <memory>

#include "common/dispatcher.h"

namespace corvellum {

class WxDispatcher final : public Dispatcher {
  public:
    WxDispatcher();
    // Thread-safe; dropped once close() ran (tasks already queued are skipped too).
    void post(std::function<void()> task) override;
    // Called in the close sequence: from then on nothing posted runs.
    void close();

  private:
    std::shared_ptr<std::atomic<bool>> open_;
};

}  // namespace corvellum
