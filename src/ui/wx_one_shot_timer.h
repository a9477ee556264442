// A one-shot timer on wxTimer, for the core's timer port.
#pragma once

#include <wx/timer.h>

#include <functional>

#include "common/clock.h"

namespace corvellum {

class WxOneShotTimer final : public OneShotTimer, private wxTimer {
  public:
    explicit WxOneShotTimer(std::function<void()> fired) : fired_(std::move(fired)) {}
    ~WxOneShotTimer() override { wxTimer::Stop(); }
    // 0 ms fires as soon as the loop is idle, as a zero timer does.
    void start(int milliseconds) override {
        wxTimer::Start(milliseconds > 0 ? milliseconds : 1, wxTIMER_ONE_SHOT);
    }
    void stop() override { wxTimer::Stop(); }

  private:
    void Notify() override {
        if (fired_) fired_();
    }
    std::function<void()> fired_;
};

}  // namespace corvellum
