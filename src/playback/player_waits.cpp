/*
 * On each timer tick, tracks how long the playing audio stream has been stalled, and announces
 * "Buffering..." once per wait. waitStarted and bufferingSaid in the player state carry the wait
 * from one tick to the next. A default time point means no wait is running.
 */
#include "playback/player_waits.h"

#include "i18n/translate.h"
#include "playback/player_feedback.h"

namespace corvellum {

namespace {

// A wait shorter than this passes unnoticed; a longer one is named.
constexpr std::chrono::milliseconds kWaitNamedAfter{1000};

}  // namespace

bool PlayerWaitingForData(const PlayerContext& ctx) {
    const PlayerState& s = ctx.state;
    if (s.playStream == 0 || s.mediaKind == kMediaVideo) return false;
    return engine::IsActive(s.playStream) == engine::ActiveState::kStalled;
}

void PlayerWaitTick(PlayerContext& ctx, std::chrono::steady_clock::time_point now) {
    PlayerState& s = ctx.state;
    if (!PlayerWaitingForData(ctx)) {
        // Resetting here makes the next stall a new wait that can be announced again.
        s.waitStarted = {};
        s.bufferingSaid = false;
        return;
    }
    if (s.waitStarted == std::chrono::steady_clock::time_point{}) s.waitStarted = now;
    if (!s.bufferingSaid && now - s.waitStarted >= kWaitNamedAfter) {
        s.bufferingSaid = true;
        PlayerAnnounce(ctx, Translate("Buffering..."));
    }
}

}  // namespace corvellum
