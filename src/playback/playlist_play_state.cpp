#include "playback/playlist_play_state.h"

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "settings/playlist_state.h"

namespace corvellum {

bool SaveRememberedPlaylist(PlayerContext& ctx, const std::filesystem::path& settingsFile) {
    if (ctx.state.playStream != 0 && ctx.playlist.hasCurrent()) {
        SavePlayerPosition(ctx, ctx.playlist.current());
    }
    return SavePlaylistState(settingsFile, ctx.settings.playback.rememberState,
                             ctx.playlist.entries, ctx.playlist.currentIndex,
                             PlayerCurrentPosition(ctx));
}

bool RestoreRememberedPlaylist(PlaylistPlayer& player, const std::filesystem::path& settingsFile) {
    PlayerContext& ctx = player.ctx;
    if (!ctx.settings.playback.rememberState || ctx.playlist.size() > 0) return false;
    RememberedPlaylist remembered = RestorePlaylistState(settingsFile);
    if (remembered.entries.empty()) return false;
    ctx.playlist.entries = std::move(remembered.entries);
    ctx.playlist.currentIndex = -1;
    if (!PlayerOpenEntry(ctx, remembered.currentIndex)) return false;
    if (remembered.lastPosition > 0 && !ctx.state.isLive) {
        PlayerSeekAbsolute(ctx, remembered.lastPosition);
    }
    return true;
}

}  // namespace corvellum
