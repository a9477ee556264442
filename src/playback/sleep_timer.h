// The sleep timer: a key cycles through the choices, and at the end the volume fades out over
// 30 seconds before playback pauses. Time comes from a Clock so the fade can be tested without
// waiting; the window polls tick() from its status timer and applies what it returns.
#pragma once

#include <cstdint>
#include <string>

#include "common/clock.h"

namespace corvellum {

class SleepTimer {
  public:
    static constexpr std::uint64_t kFadeMs = 30'000;
    static constexpr std::uint64_t kExtendMs = 15ull * 60'000;

    explicit SleepTimer(const Clock& clock) : clock_(clock) {}

    // Off, 15, 30, 45, 60, 90 minutes, end of track, off again. Returns what to say:
    // "Sleep in 15 minutes", "Sleep at end of track", "Sleep timer off".
    std::string cycle();
    void cancel();

    struct Step {
        float volume = 1.0f;  // factor on the music's volume
        bool pause = false;   // the timer has run out: pause now (the timer is then off)
    };
    // trackRemainingSeconds: what is left of the current track at normal time, negative when
    // unknown (a live stream never ends, so "end of track" does not fire for it).
    // trackChanged: the track the end-of-track choice was made on has ended and another began.
    Step tick(double trackRemainingSeconds, bool trackChanged);

    // A key pressed during the fade: the deadline moves 15 minutes on and the volume comes
    // back. False (nothing changes) outside the fade.
    bool extend();

    bool active() const { return choice_ != 0; }
    bool atEndOfTrack() const;
    bool fading() const { return fading_; }
    // Minutes left to a timed sleep, rounded up; -1 when none is set.
    int minutesLeft() const;

  private:
    const Clock& clock_;
    int choice_ = 0;  // index into the cycle; 0 = off
    std::uint64_t deadlineMs_ = 0;
    bool fading_ = false;
};

}  // namespace corvellum
