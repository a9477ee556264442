// Waits for data in the middle of playback (a slow range request after a seek, a stream that
// stalls): the listener hears "Buffering..." once a wait has lasted a second, as an open says
// "Connecting...", instead of a silence with the time standing still.
#pragma once

#include <chrono>

#include "playback/player_context.h"

namespace corvellum {

// True while the playing stream waits for data (stalled, not paused or stopped).
bool PlayerWaitingForData(const PlayerContext& ctx);

// Called on the window's regular timer: says "Buffering..." once per wait, when it has lasted a
// second by `now`.
void PlayerWaitTick(PlayerContext& ctx, std::chrono::steady_clock::time_point now);

}  // namespace corvellum
