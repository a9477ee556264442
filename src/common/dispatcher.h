// Hands work to the UI thread. Other threads never touch UI state; they post a task instead.
#pragma once

#include <functional>

namespace corvellum {

class Dispatcher {
  public:
    virtual ~Dispatcher() = default;

    // Queues the task to run later on the UI thread, in posting order. Never runs it inline and
    // never blocks, so it is safe to call with a lock held.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace corvellum
