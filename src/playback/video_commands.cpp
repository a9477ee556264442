/*
 * Runs the video keys (subtitles, audio track, aspect, screenshot) and reacts to the video
 * engine's events. Each command does nothing unless the media kind is video, and announces what
 * the engine reports back. PlayerOnVideoEvent keeps a run of load failures in the caller's
 * VideoFailureRun.
 */
#include "playback/video_commands.h"

#include <algorithm>

#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "playback/playlist_play.h"
#include "playback/transport.h"

namespace corvellum {

namespace {

// Checks only the media kind, so the port may still be null; each caller tests the result.
VideoPort* ActiveVideo(PlayerContext& ctx) {
    return ctx.state.mediaKind == kMediaVideo ? ctx.video : nullptr;
}

}  // namespace

void PlayerVideoCycleSubtitles(PlayerContext& ctx) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    const std::string name = video->cycleSubtitles();
    PlayerAnnounce(ctx, name.empty() ? Translate("Subtitles off") : Translate("Subtitle: ") + name);
}

void PlayerVideoSubtitlesOff(PlayerContext& ctx) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    video->subtitlesOff();
    PlayerAnnounce(ctx, Translate("Subtitles off"));
}

void PlayerVideoLoadSubtitle(PlayerContext& ctx, const std::string& path) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    PlayerAnnounce(ctx, video->loadSubtitle(path) ? Translate("Subtitle loaded")
                                                  : Translate("Failed to load subtitle"));
}

void PlayerVideoCycleAudioTrack(PlayerContext& ctx) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    if (const auto name = video->cycleAudioTrack()) {
        PlayerAnnounce(ctx, Translate("Audio: ") + *name);
    }
}

void PlayerVideoCycleAspect(PlayerContext& ctx) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    const std::string name = video->cycleAspect();
    if (!name.empty()) PlayerAnnounce(ctx, Translate("Aspect: ") + name);
}

void PlayerVideoScreenshot(PlayerContext& ctx) {
    VideoPort* video = ActiveVideo(ctx);
    if (!video) return;
    // Said as it went: a picture that was not written is not called saved.
    const std::string file = video->screenshot();
    PlayerAnnounce(
        ctx, file.empty() ? Translate("Failed to save screenshot") : Translate("Screenshot saved"));
}

// True for an ended video and for a failed load while entries remain to try; with three entries
// and kMaxEntryTries of three or more, the first two failures give true and the third resets the
// count and stops.
bool PlayerOnVideoEvent(PlayerContext& ctx, VideoEvent event, VideoFailureRun& failures) {
    if (ctx.state.mediaKind != kMediaVideo) return false;
    switch (event) {
        case VideoEvent::kLoaded:
            failures.count = 0;
            // Said once the file really opened, so that a failed load is not announced as
            // playing.
            PlayerAnnounce(ctx, Translate("Playing video"));
            PlayerRefresh(ctx);
            return false;
        case VideoEvent::kEnded:
            failures.count = 0;
            return true;
        case VideoEvent::kLoadFailed: {
            PlayerAnnounce(ctx, Translate("Failed to load video"));
            ++failures.count;
            const int entries = ctx.playlist.size();
            if (entries >= 2 && failures.count < std::min(entries, kMaxEntryTries)) return true;
            failures.count = 0;
            // Nothing more to try: the engine goes idle and the window back to audio.
            PlayerStop(ctx);
            return false;
        }
    }
    return false;
}

}  // namespace corvellum
