// The sleep timer acting on the player: during the last 30 seconds what plays is faded out, and
// when time is up the position is kept and playback pauses (a live stream, which cannot pause,
// stops). UI thread only, like every player command.
#pragma once

#include "common/clock.h"
#include "playback/player_context.h"
#include "playback/sleep_timer.h"

namespace corvellum {

class PlayerSleep {
  public:
    PlayerSleep(PlayerContext& ctx, const Clock& clock) : ctx_(ctx), timer_(clock) {}

    // The next choice, announced.
    void cycle();
    // Polled from the window's status timer.
    void tick();
    // A key pressed during the fade while the extension option is on: 15 more minutes, the
    // volume back, announced. False (the key goes on as usual) otherwise.
    bool extendOnKey();

    const SleepTimer& timer() const { return timer_; }

  private:
    void applyVolume(float factor);
    void sleepNow();

    PlayerContext& ctx_;
    SleepTimer timer_;
    engine::Handle waitStream_ = 0;  // the stream an end-of-track sleep waits on
    bool lowered_ = false;
};

}  // namespace corvellum
