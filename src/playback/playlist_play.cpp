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

// Tries index, index + 1, ... up to kMaxEntryTries entries; true when one opened.
bool OpenFromIndex(PlayerContext& ctx, int index) {
    for (int tries = 0; tries < kMaxEntryTries; ++tries) {
        if (PlayerOpenEntry(ctx, index)) return true;
        // A single entry has nothing to move on to (its opener showed the error).
        if (ctx.playlist.size() < 2 || index + 1 >= ctx.playlist.size()) return false;
        ++index;
    }
    return false;
}

void PauseAtOnce(PlayerContext& ctx) {
    if (ctx.state.mediaKind == kMediaVideo && ctx.video) {
        ctx.video->pause();
    } else if (ctx.state.playStream != 0) {
        engine::Pause(ctx.state.playStream);
    }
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
    if (!OpenFromIndex(ctx, index)) {
        s.playBusy = false;
        PlayerRefresh(ctx);
        return;
    }
    AddRecentFile(player.recentFiles, ctx.playlist.current());
    if (player.hooks.recentFilesChanged) player.hooks.recentFilesChanged();
    if (!start) PauseAtOnce(ctx);
    if (player.hooks.entryStarted) player.hooks.entryStarted(ctx.playlist.currentIndex);
    if (ctx.settings.speech.trackChange) AnnounceTrackChange(ctx);
    s.playBusy = false;
    // The openers' refresh skipped the status bar while playBusy was set.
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
