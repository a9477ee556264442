// The remembered playlist (RememberState): written at exit, opened again at start.
#pragma once

#include <filesystem>

#include "playback/playlist_play.h"

namespace corvellum {

// Saves the position of the entry in play (RememberPosMinutes), then the playlist, the current
// index and the position into the settings file; with RememberState off, an empty state.
// False when the file could not be written.
bool SaveRememberedPlaylist(PlayerContext& ctx, const std::filesystem::path& settingsFile);

// With RememberState on and the playlist still empty: the saved playlist, its current entry
// opened and, for anything but a live stream, moved to the saved position once it plays. True
// when the saved playlist came back and the open of its entry started.
bool RestoreRememberedPlaylist(PlaylistPlayer& player, const std::filesystem::path& settingsFile);

}  // namespace corvellum
