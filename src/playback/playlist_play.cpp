#include "playback/playlist_play.h"

#include "i18n/translate.h"
#include "playback/gapless_ahead.h"
#include "playback/media_openers.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/tag_channel.h"
#include "playback/tags_format.h"
#include "playback/tags_spoken.h"
#include "playback/transport.h"
#include "playlist/next_entry.h"
#include "playlist/recent_files.h"

namespace corvellum {

namespace {

void PauseAtOnce(PlayerContext& ctx) {
    if (ctx.state.mediaKind == kMediaVideo && ctx.video) {
        ctx.video->pause();
    } else if (ctx.state.playStream != 0) {
        engine::Pause(ctx.state.playStream);
    }
}

std::string SkippedText(int skipped) {
    if (skipped == 1) return Translate("Skipped 1 file that cannot be played");
    return FormatTranslated("Skipped %d files that cannot be played",
                            {static_cast<long long>(skipped)});
}

// One announcement: a second one would cut the first off.
void EntryStarted(PlaylistPlayer& player, bool start, int skipped) {
    PlayerContext& ctx = player.ctx;
    AddRecentFile(player.recentFiles, ctx.playlist.current());
    if (player.hooks.recentFilesChanged) player.hooks.recentFilesChanged();
    if (!start) PauseAtOnce(ctx);
    if (player.hooks.entryStarted) player.hooks.entryStarted(ctx.playlist.currentIndex);
    std::string text = skipped > 0 ? SkippedText(skipped) : std::string();
    if (ctx.settings.speech.trackChange) {
        const engine::Handle channel = TagChannel(ctx.state);
        const std::string track =
            TrackChangeText(ReadTagSet(channel), channel != 0, ctx.playlist.current());
        if (!track.empty()) text = text.empty() ? track : text + ". " + track;
    }
    if (!text.empty()) PlayerAnnounce(ctx, text);
}

// Opens index, and on failure index + step, ... until `tries` entries have failed; step is -1
// for Previous, so that it gets past a bad entry instead of landing on the same one again.
// Each open comes back as a task when the context opens on a worker, so the chain never holds
// the window; playBusy only covers the parts that run on the window's thread.
void OpenFromIndex(PlaylistPlayer& player, std::uint64_t request, int index, int tries, bool start,
                   int step, int skipped) {
    PlayerStartOpenEntry(
        player.ctx, index, [&player, request, index, tries, start, step, skipped](bool opened) {
            PlayerContext& ctx = player.ctx;
            PlayerState& s = ctx.state;
            const bool outer = s.playBusy;
            s.playBusy = true;
            const int following = index + step;
            const bool inList = following >= 0 && following < ctx.playlist.size();
            if (opened) {
                EntryStarted(player, start, skipped);
            } else if (request != player.playRequests) {
                // A newer request came while this failure's box was on screen (a hand-off from
                // another instance): that one plays, this chain ends.
            } else if (ctx.playlist.size() < 2) {
                // A single entry has nothing to move on to (its opener showed the error).
            } else if (inList && tries > 1) {
                OpenFromIndex(player, request, following, tries - 1, start, step, skipped + 1);
            } else {
                std::string text = SkippedText(skipped + 1);
                if (!inList) text += ". " + Translate("End of playlist");
                PlayerAnnounce(ctx, text);
            }
            s.playBusy = outer;
            // The openers' refresh skipped the status bar while playBusy was set.
            if (!outer) PlayerRefresh(ctx);
        });
}

void PlayEntryStepping(PlaylistPlayer& player, int index, bool start, int step) {
    PlayerContext& ctx = player.ctx;
    PlayerState& s = ctx.state;
    if (s.playBusy || index < 0 || index >= ctx.playlist.size()) return;
    GaplessCancel(player);
    s.playBusy = true;
    if (s.playStream != 0 && ctx.playlist.hasCurrent()) {
        SavePlayerPosition(ctx, ctx.playlist.current());
    }
    OpenFromIndex(player, ++player.playRequests, index, kMaxEntryTries, start, step, 0);
    s.playBusy = false;
    PlayerRefresh(ctx);
}

}  // namespace

void PlaylistAnnounceStarted(PlaylistPlayer& player) {
    EntryStarted(player, true, 0);
}

void PlaylistPlayEntry(PlaylistPlayer& player, int index, bool start) {
    PlayEntryStepping(player, index, start, +1);
}

void PlaylistPlayEntryBackward(PlaylistPlayer& player, int index) {
    PlayEntryStepping(player, index, true, -1);
}

void PlaylistNextEntry(PlaylistPlayer& player, bool start) {
    PlayerContext& ctx = player.ctx;
    if (ctx.playlist.size() == 0 || ctx.state.playBusy) return;
    const NextEntryRules rules{ctx.settings.playback.repeatMode, ctx.settings.playback.shuffle};
    const std::optional<int> next = ChooseNextEntry(ctx.playlist, rules, player.random);
    if (!next) {
        PlayerStop(ctx);
        return;
    }
    PlaylistPlayEntry(player, *next, start);
}

void PlaylistMoveByTracks(PlaylistPlayer& player, int count) {
    PlayerContext& ctx = player.ctx;
    if (ctx.state.playBusy) return;
    if (const std::optional<int> target = MoveByTracksTarget(ctx.playlist, count)) {
        PlayEntryStepping(player, *target, true, count < 0 ? -1 : +1);
    }
}

void InstallPlaylistHooks(PlaylistPlayer& player) {
    PlayerHooks& hooks = player.ctx.hooks;
    hooks.playEntry = [&player](int index, bool start) { PlaylistPlayEntry(player, index, start); };
    hooks.playEntryBackward = [&player](int index) { PlaylistPlayEntryBackward(player, index); };
    hooks.nextEntry = [&player](bool start) { PlaylistNextEntry(player, start); };
    hooks.moveByTracks = [&player](int count) { PlaylistMoveByTracks(player, count); };
}

}  // namespace corvellum
