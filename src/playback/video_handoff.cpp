/*
 * Opens a video file or link in the video engine after releasing whatever played before, starting
 * the engine on first use and carrying the player's volume and mute over to it. Both entry points
 * share one routine that differs only in which load call it makes.
 */
#include "playback/video_handoff.h"

#include "i18n/translate.h"
#include "playback/playback_release.h"
#include "playback/player_feedback.h"

namespace corvellum {

namespace {

bool HandOff(PlayerContext& ctx, const std::string& target, bool isFile) {
    PlayerState& s = ctx.state;
    // opening stays true across the release and the load, and is cleared on every return path,
    // success or failure.
    s.opening = true;
    ReleasePlayback(ctx);
    // A missing engine and one that fails to start are announced alike, and the video layout is
    // not shown in either case.
    if (!ctx.video || (!ctx.video->isInitialized() && !ctx.video->initialize())) {
        PlayerAnnounce(ctx, Translate("Failed to initialize video engine"));
        s.opening = false;
        return false;
    }
    if (ctx.hooks.showVideoLayout) ctx.hooks.showVideoLayout(true);
    const bool loaded = isFile ? ctx.video->loadFile(target) : ctx.video->loadUrl(target);
    if (!loaded) {
        PlayerAnnounce(ctx,
                       Translate(isFile ? "Failed to load video" : "Failed to load video URL"));
        s.opening = false;
        return false;
    }
    // Volume and mute are applied only after a successful load, then the state switches to video.
    ctx.video->setVolume(ctx.settings.playback.volume);
    ctx.video->setMuted(s.muted);
    s.mediaKind = kMediaVideo;
    s.videoActive = true;
    // A URL leaves isLive as it was; only a file clears it.
    if (isFile) s.isLive = false;
    s.opening = false;
    PlayerRefresh(ctx);
    return true;
}

}  // namespace

bool HandOffVideoFile(PlayerContext& ctx, const std::string& path) {
    return HandOff(ctx, path, true);
}

bool HandOffVideoUrl(PlayerContext& ctx, const std::string& url) {
    return HandOff(ctx, url, false);
}

}  // namespace corvellum
