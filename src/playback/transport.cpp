/*
 * Carries out the main window's transport keys on the player context: play, pause, stop, previous,
 * seeking, jump to time, repeat mode and the spoken times. Each command first sends an open video
 * to ctx.video, then works on the audio stream in state.playStream, and with no stream it starts
 * from the playlist through the hooks or the openers. Entry changes go through ctx.hooks when a
 * hook is set, otherwise through PlayerStartOpenEntry directly. Most commands end with
 * PlayerRefresh so the window shows the new state.
 */
#include "playback/transport.h"

#include <algorithm>

#include "common/time_text.h"
#include "i18n/translate.h"
#include "playback/media_openers.h"
#include "playback/media_paths.h"
#include "playback/playback_release.h"
#include "playback/player_chapters.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/player_waits.h"
#include "playback/seek_units.h"
#include "playback/time_parse.h"

namespace corvellum {

namespace {

// Within this much of the start, Previous goes to the entry before instead of restarting.
constexpr double kPreviousRestartSeconds = 3.0;

// A video counts only when the media kind says so and a video port is attached.
bool IsVideo(const PlayerContext& ctx) {
    return ctx.state.mediaKind == kMediaVideo && ctx.video != nullptr;
}

// Stalled (a stream waiting for data) counts as playing: it resumes by itself.
bool IsPlaying(engine::Handle stream) {
    const engine::ActiveState state = engine::IsActive(stream);
    return state == engine::ActiveState::kPlaying || state == engine::ActiveState::kStalled;
}

void PlayEntry(PlayerContext& ctx, int index) {
    if (ctx.hooks.playEntry) {
        ctx.hooks.playEntry(index, true);
    } else {
        PlayerStartOpenEntry(ctx, index, nullptr);
    }
}

// Play without an open stream: the current entry again, else the first one.
void StartFromPlaylist(PlayerContext& ctx) {
    if (!ctx.playlist.hasCurrent()) {
        if (ctx.playlist.size() > 0) PlayEntry(ctx, 0);
        return;
    }
    const std::string entry = ctx.playlist.current();
    PlayerContext* context = &ctx;
    // Captures the context by pointer and reads state.playStream only when called, so it starts
    // whatever stream the open left there, and nothing while that is still 0.
    auto play = [context](bool) {
        if (context->state.playStream != 0) engine::Play(context->state.playStream);
    };
    // The entry's form picks the opener: a URL path opens as a stream, anything else as a file.
    if (IsUrlPath(entry)) {
        PlayerStartOpenUrl(ctx, entry, false, play);
    } else {
        PlayerStartOpenFile(ctx, entry, play);
    }
}

// pick turns position and length into the one number that is said; the capture-free lambdas below
// convert to this pointer. A pending open is checked before the video so nothing stale is read.
void SpeakTime(PlayerContext& ctx, double (*pick)(double position, double length)) {
    // Nothing has a time yet; the user still hears that the player is at work.
    if (PlayerOpenPending(ctx)) {
        ctx.state.connectingSaid = true;  // the slow notice need not say it again
        PlayerAnnounce(ctx, Translate("Connecting..."));
        return;
    }
    if (IsVideo(ctx)) {
        PlayerAnnounce(ctx, FormatTime(pick(ctx.video->position(), ctx.video->duration())));
        return;
    }
    // The time stands still while data is awaited: say why.
    if (PlayerWaitingForData(ctx)) {
        PlayerAnnounce(ctx, Translate("Buffering..."));
        return;
    }
    TempoProcessor* processor = ActiveProcessor(ctx);
    if (!processor) {
        PlayerSayIfNothingLoaded(ctx);
        return;
    }
    PlayerAnnounce(ctx, FormatTime(pick(processor->positionSeconds(), processor->lengthSeconds())));
}

// The chapter unit walks chapters, a track unit moves through the playlist, and any other unit
// seeks by its amount in seconds.
void SeekByUnit(PlayerContext& ctx, int sign) {
    const int unit = ctx.settings.movement.currentSeek;
    if (unit == kChapterSeekUnit) {
        if (sign < 0) {
            PlayerPreviousChapter(ctx);
        } else {
            PlayerNextChapter(ctx);
        }
        return;
    }
    const SeekUnit* found = FindSeekUnit(unit);
    if (found && found->tracks) {
        if (ctx.playlist.size() >= 2) {
            // E.g. a two-track unit backwards from index 1 gives count -2, clamped to index 0; a
            // target equal to the current index opens nothing.
            const int count = sign * static_cast<int>(found->amount);
            if (ctx.hooks.moveByTracks) {
                ctx.hooks.moveByTracks(count);
            } else if (!ctx.state.playBusy) {
                const int target =
                    std::clamp(ctx.playlist.currentIndex + count, 0, ctx.playlist.size() - 1);
                if (target != ctx.playlist.currentIndex) {
                    PlayerStartOpenEntry(ctx, target, nullptr);
                }
            }
            return;
        }
        // One entry: the first enabled time unit stands in.
        for (int i = 0; i < kSeekUnitCount; ++i) {
            const SeekUnit* candidate = FindSeekUnit(i);
            if (!candidate->tracks &&
                ctx.settings.movement.seekUnits[static_cast<std::size_t>(i)]) {
                PlayerSeekRelative(ctx, sign * candidate->amount);
                return;
            }
        }
        return;
    }
    // An unknown unit seeks by 5 seconds.
    PlayerSeekRelative(ctx, sign * (found ? found->amount : 5.0));
}

}  // namespace

bool PlayerSayIfNothingLoaded(PlayerContext& ctx) {
    if (ctx.state.playStream != 0 || IsVideo(ctx) || PlayerOpenPending(ctx)) return false;
    PlayerAnnounce(ctx, Translate("Nothing playing"));
    return true;
}

void PlayerPlay(PlayerContext& ctx) {
    if (IsVideo(ctx)) {
        ctx.video->resume();
        return;
    }
    PlayerState& s = ctx.state;
    if (s.playStream == 0) {
        StartFromPlaylist(ctx);
        return;
    }
    // Play on a stream that is already playing or stalled restarts it from the beginning.
    if (IsPlaying(s.playStream)) {
        SetPlayPosition(ctx, 0.0);
    }
    engine::Play(s.playStream);
    PlayerRefresh(ctx);
}

void PlayerPause(PlayerContext& ctx) {
    if (IsVideo(ctx)) {
        ctx.video->pause();
        PlayerRefreshStatusBar(ctx);
        return;
    }
    PlayerState& s = ctx.state;
    if (s.playStream == 0) return;
    if (s.isLive) {
        const AnnouncementGroupScope group(AnnouncementGroup::kTransport);
        PlayerAnnounce(ctx, Translate("Cannot pause live stream"));
        return;
    }
    engine::Pause(s.playStream);
    // Milliseconds become seconds backwards: 1500 seeks by -1.5 s after the pause.
    if (ctx.settings.playback.rewindOnPauseMs > 0) {
        PlayerSeekRelative(ctx, -ctx.settings.playback.rewindOnPauseMs / 1000.0);
    }
    PlayerRefresh(ctx);
}

void PlayerPlayPause(PlayerContext& ctx) {
    if (IsVideo(ctx)) {
        ctx.video->togglePause();
        return;
    }
    PlayerState& s = ctx.state;
    if (s.playStream == 0) {
        StartFromPlaylist(ctx);
    } else if (IsPlaying(s.playStream)) {
        // A live stream cannot be paused, so toggling it stops it.
        if (s.isLive) {
            PlayerStop(ctx);
        } else {
            PlayerPause(ctx);
        }
    } else {
        engine::Play(s.playStream);
        PlayerRefresh(ctx);
    }
}

void PlayerStop(PlayerContext& ctx) {
    PlayerState& s = ctx.state;
    // A pending open is abandoned; what played before it was already released.
    if (PlayerCancelOpen(ctx)) {
        PlayerRefresh(ctx);
        return;
    }
    // The video is stopped and its layout hidden before the media kind goes back to none; a live
    // stream is released outright, and a file only stops and rewinds.
    if (IsVideo(ctx)) {
        ctx.video->stop();
        if (ctx.hooks.showVideoLayout) ctx.hooks.showVideoLayout(false);
        s.mediaKind = kMediaNone;
        s.videoActive = false;
    } else if (s.isLive) {
        ReleasePlayback(ctx);
        s.isLive = false;
        s.bitrate = 0;
    } else if (s.playStream != 0) {
        engine::Stop(s.playStream);
        SetPlayPosition(ctx, 0.0);
    }
    PlayerRefresh(ctx);
}

void PlayerPrevious(PlayerContext& ctx) {
    if (ctx.playlist.size() == 0 || ctx.state.playBusy) return;
    TempoProcessor* processor = ActiveProcessor(ctx);
    // E.g. at 5 s in the entry restarts; at 2 s the entry before plays.
    if (processor && processor->positionSeconds() > kPreviousRestartSeconds) {
        SetPlayPosition(ctx, 0.0);
        PlayerRefresh(ctx);
        return;
    }
    // On the first entry the index stays 0, so that entry plays again.
    const int index = std::max(0, ctx.playlist.currentIndex - 1);
    if (ctx.hooks.playEntryBackward) {
        ctx.hooks.playEntryBackward(index);
    } else {
        PlayEntry(ctx, index);
    }
}

void PlayerBeginning(PlayerContext& ctx) {
    PlayerSeekAbsolute(ctx, 0.0);
}

void PlayerSeekBackward(PlayerContext& ctx) {
    SeekByUnit(ctx, -1);
}

void PlayerSeekForward(PlayerContext& ctx) {
    SeekByUnit(ctx, +1);
}

std::string JumpToTimeInitialText(const PlayerContext& ctx) {
    return FormatTime(PlayerCurrentPosition(ctx));
}

void PlayerJumpToTime(PlayerContext& ctx, std::string_view text) {
    if (const std::optional<double> seconds = ParseJumpTime(text))
        PlayerSeekAbsolute(ctx, *seconds);
}

void PlayerCycleRepeatMode(PlayerContext& ctx) {
    int& mode = ctx.settings.playback.repeatMode;
    // Steps to the next mode: 0 gives 1, 2 gives 0, and a negative -1 gives 0, so kNames is
    // indexed only in 0..2.
    mode = ((mode % 3) + 4) % 3;
    static constexpr const char* kNames[] = {"Repeat off", "Repeat track", "Repeat all"};
    const AnnouncementGroupScope group(AnnouncementGroup::kTransport);
    PlayerAnnounce(ctx, Translate(kNames[mode]));
    if (ctx.hooks.saveSettings) ctx.hooks.saveSettings();
}

void PlayerSpeakElapsed(PlayerContext& ctx) {
    SpeakTime(ctx, [](double position, double) { return position; });
}

void PlayerSpeakRemaining(PlayerContext& ctx) {
    // Clamped at 0 so a position past the length is not said as a negative time.
    SpeakTime(ctx, [](double position, double length) { return std::max(0.0, length - position); });
}

void PlayerSpeakTotal(PlayerContext& ctx) {
    SpeakTime(ctx, [](double, double length) { return length; });
}

}  // namespace corvellum
