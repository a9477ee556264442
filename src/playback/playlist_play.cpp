#include "playback/playlist_play.h"

#include "playback/media_openers.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/tag_channel.h"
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

void EntryStarted(PlaylistPlayer& player, bool start) {
    PlayerContext& ctx = player.ctx;
    AddRecentFile(player.recentFiles, ctx.playlist.current());
    if (player.hooks.recentFilesChanged) player.hooks.recentFilesChanged();
    if (!start) PauseAtOnce(ctx);
    if (player.hooks.entryStarted) player.hooks.entryStarted(ctx.playlist.currentIndex);
    if (ctx.settings.speech.trackChange) AnnounceTrackChange(ctx);
}

// Opens index, and on failure index + 1, ... until `tries` entries have failed. Each open
// comes back as a task when the context opens on a worker, so the chain never holds the
// window; playBusy only covers the parts that run on the window's thread.
void OpenFromIndex(PlaylistPlayer& player, int index, int tries, bool start) {
    PlayerStartOpenEntry(player.ctx, index, [&player, index, tries, start](bool opened) {
        PlayerContext& ctx = player.ctx;
        PlayerState& s = ctx.state;
        const bool outer = s.playBusy;
        s.playBusy = true;
        if (opened) {
            EntryStarted(player, start);
        } else if (ctx.playlist.size() >= 2 && index + 1 < ctx.playlist.size() && tries > 1) {
            // A single entry has nothing to move on to (its opener showed the error).
            OpenFromIndex(player, index + 1, tries - 1, start);
        }
        s.playBusy = outer;
        // The openers' refresh skipped the status bar while playBusy was set.
        if (!outer) PlayerRefresh(ctx);
    });
}

}  // namespace

void PlaylistPlayEntry(PlaylistPlayer& player, int index, bool start) {
    PlayerContext& ctx = player.ctx;
    PlayerState& s = ctx.state;
    if (s.playBusy || index < 0 || index >= ctx.playlist.size()) return;
    s.playBusy = true;
    if (s.playStream != 0 && ctx.playlist.hasCurrent()) {
        SavePlayerPosition(ctx, ctx.playlist.current());
    }
    OpenFromIndex(player, index, kMaxEntryTries, start);
    s.playBusy = false;
    PlayerRefresh(ctx);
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
        PlaylistPlayEntry(player, *target, true);
    }
}

void InstallPlaylistHooks(PlaylistPlayer& player) {
    PlayerHooks& hooks = player.ctx.hooks;
    hooks.playEntry = [&player](int index, bool start) { PlaylistPlayEntry(player, index, start); };
    hooks.nextEntry = [&player](bool start) { PlaylistNextEntry(player, start); };
    hooks.moveByTracks = [&player](int count) { PlaylistMoveByTracks(player, count); };
}

}  // namespace corvellum
