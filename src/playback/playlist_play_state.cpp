/*
 * Saves and restores the remembered playlist. On save, the entry in play first stores its own
 * position, then the list, the current index and the position go to the settings file. At start,
 * an empty playlist is refilled and its entry reopened. A seek to the saved position follows once
 * the open reports success.
 */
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
    // A playlist that is already filled at start is never replaced.
    if (!ctx.settings.playback.rememberState || ctx.playlist.size() > 0) return false;
    RememberedPlaylist remembered = RestorePlaylistState(settingsFile);
    if (remembered.entries.empty()) return false;
    ctx.playlist.entries = std::move(remembered.entries);
    ctx.playlist.currentIndex = -1;
    const double position = remembered.lastPosition;
    PlayerContext* context = &ctx;
    // The callback runs when the open completes, so it keeps a pointer to the context and its own
    // copy of the position.
    PlayerStartOpenEntry(ctx, remembered.currentIndex, [context, position](bool opened) {
        if (opened && position > 0 && !context->state.isLive) {
            PlayerSeekAbsolute(*context, position);
        }
    });
    return true;
}

}  // namespace corvellum
