// Time and one-shot timers as ports, so that rules built on intervals can be tested with a
// clock the test moves by hand.
#pragma once

#include <chrono>
#include <cstdint>

namespace corvellum {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale with an arbitrary origin.
    virtual std::uint64_t nowMs() const = 0;
};

class SteadyClock final : public Clock {
  public:
    std::uint64_t nowMs() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
};

// A timer that fires once on the UI thread. start() on an armed timer restarts the interval.
class OneShotTimer {
  public:
    virtual ~OneShotTimer() = default;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
};

}  // namespace corvellum
