#include "playback/player_sleep.h"

#include <algorithm>

#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "storage/database_positions.h"

namespace corvellum {

void PlayerSleep::cycle() {
    const bool wasFading = timer_.fading();
    PlayerAnnounce(ctx_, timer_.cycle());
    waitStream_ = ctx_.state.playStream;
    if (wasFading) applyVolume(1.0f);
}

void PlayerSleep::applyVolume(float factor) {
    const PlayerState& s = ctx_.state;
    lowered_ = factor < 1.0f;
    if (s.mediaKind == kMediaVideo && ctx_.video) {
        ctx_.video->setVolume(ctx_.settings.playback.volume * factor);
        return;
    }
    if (s.playStream == 0) return;
    if (ctx_.settings.advanced.legacyVolume || !ctx_.effects) {
        // The attribute carries the volume itself here; the fade scales it.
        const float volume = ctx_.settings.playback.volume;
        const float level = s.muted ? 0.0f : std::min(1.0f, volume * volume);
        engine::SetAttribute(s.playStream, engine::Attribute::kVolume, level * factor);
    } else {
        // The chain's volume stage carries the volume; the attribute is free for the fade.
        engine::SetAttribute(s.playStream, engine::Attribute::kVolume, factor);
    }
}

void PlayerSleep::tick() {
    if (!timer_.active()) return;
    const PlayerState& s = ctx_.state;
    double remaining = -1;
    const double length = PlayerLength(ctx_);
    if (!s.isLive && length > 0 && s.playStream != 0) {
        // Real seconds: a faster tempo or rate reaches the end sooner.
        const double speed = std::max(
            0.1, (1.0 + ctx_.settings.playback.tempo / 100.0) * ctx_.settings.playback.rate);
        remaining = std::max(0.0, length - PlayerCurrentPosition(ctx_)) / speed;
        // A stream that stopped at its end has nothing left to fade.
        if (engine::IsActive(s.playStream) == engine::ActiveState::kStopped) remaining = 0;
    }
    const bool trackChanged = waitStream_ != 0 && s.playStream != waitStream_;
    const SleepTimer::Step step = timer_.tick(remaining, trackChanged);
    if (step.pause) {
        sleepNow();
    } else if (step.volume < 1.0f || lowered_) {
        applyVolume(step.volume);
    }
}

void PlayerSleep::sleepNow() {
    const PlayerState& s = ctx_.state;
    // The place is kept for when the listener wakes.
    const std::string& entry = ctx_.playlist.current();
    if (ctx_.database && s.playStream != 0 && !s.isLive && PlayerLength(ctx_) > 0 &&
        !entry.empty()) {
        SavePosition(*ctx_.database, entry, PlayerCurrentPosition(ctx_));
    }
    if (s.isLive) {
        PlayerStop(ctx_);
    } else {
        PlayerPause(ctx_);
    }
    applyVolume(1.0f);
    waitStream_ = 0;
}

bool PlayerSleep::extendOnKey() {
    if (!ctx_.settings.announcements.sleepExtendOnKey || !timer_.extend()) return false;
    applyVolume(1.0f);
    PlayerAnnounce(ctx_, Translate("Sleep timer extended by 15 minutes"));
    return true;
}

}  // namespace corvellum
