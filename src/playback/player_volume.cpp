/*
 * Volume and mute commands store the setting, send it either to the video player or to the audio
 * stream, then announce and refresh the status bar. For audio, ApplyVolume chooses between the
 * stream attribute and the effect chain's volume stage, so both commands share that routing. Mute
 * is kept as its own state beside the stored volume rather than overwriting it.
 */
#include "playback/player_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/effect_volume.h"
#include "i18n/translate.h"
#include "playback/player_feedback.h"

namespace corvellum {

namespace {

// The volume reaches the stream through the attribute or the chain's volume stage.
void ApplyVolume(PlayerContext& ctx) {
    // Without a playing stream only the stored setting changes here.
    if (ctx.state.playStream == 0) return;
    if (ctx.settings.advanced.legacyVolume || !ctx.effects) {
        ApplyVolumeAttribute(ctx);
    } else {
        ctx.effects->volumeChanged(ctx.state.playStream);
    }
}

}  // namespace

void ApplyVolumeAttribute(PlayerContext& ctx) {
    ApplyStreamVolume(ctx.state.playStream, ctx.settings.playback.volume, ctx.state.muted,
                      ctx.settings.advanced.legacyVolume);
}

void PlayerSetVolume(PlayerContext& ctx, float volume) {
    const float top = ctx.settings.playback.allowAmplify ? 4.0f : 1.0f;
    // NaN or infinity becomes silence; std::clamp would not bring NaN into range.
    if (!std::isfinite(volume)) volume = 0.0f;
    // Example: 0.95 plus a 0.1 step is 1.05, clamped to 1.0 without AllowAmplify, and a result
    // below zero becomes 0.
    volume = std::clamp(volume, 0.0f, top);
    ctx.settings.playback.volume = volume;
    if (ctx.state.mediaKind == kMediaVideo && ctx.video) {
        ctx.video->setVolume(volume);
    } else {
        ApplyVolume(ctx);
    }
    if (ctx.settings.speech.volume) {
        char text[64];
        // Spoken as a whole percent, e.g. 0.25 says "Volume 25%".
        std::snprintf(text, sizeof text, Translate("Volume %d%%").c_str(),
                      static_cast<int>(std::lround(volume * 100.0f)));
        const AnnouncementGroupScope group(AnnouncementGroup::kVolumeAndEffects);
        PlayerAnnounce(ctx, text);
    }
    PlayerRefreshStatusBar(ctx);
}

void PlayerVolumeUp(PlayerContext& ctx) {
    PlayerSetVolume(ctx, ctx.settings.playback.volume + ctx.settings.playback.volumeStep);
}

void PlayerVolumeDown(PlayerContext& ctx) {
    PlayerSetVolume(ctx, ctx.settings.playback.volume - ctx.settings.playback.volumeStep);
}

void PlayerToggleMute(PlayerContext& ctx) {
    ctx.state.muted = !ctx.state.muted;
    if (ctx.state.mediaKind == kMediaVideo && ctx.video) {
        ctx.video->setMuted(ctx.state.muted);
    } else {
        ApplyVolume(ctx);
    }
    // Unlike a volume change, mute and unmute are announced whatever the Volume speech setting
    // says.
    const AnnouncementGroupScope group(AnnouncementGroup::kVolumeAndEffects);
    PlayerAnnounce(ctx, Translate(ctx.state.muted ? "Muted" : "Unmuted"));
    PlayerRefreshStatusBar(ctx);
}

}  // namespace corvellum
