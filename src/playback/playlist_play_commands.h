// The commands that fill the playlist and start it: Open, Add Folder, Paste, replace-and-play,
// and the shuffle switch.
#pragma once

#include <string>
#include <vector>

#include "playback/playlist_play.h"

namespace corvellum {

// The common tail of most commands: the playlist becomes the entries, nothing is current, and
// entry startIndex plays.
void PlaylistReplaceAndPlay(PlaylistPlayer& player, std::vector<std::string> entries,
                            int startIndex = 0);

// Ctrl+O: the Open dialog; a cancelled dialog changes nothing.
void PlaylistOpenFiles(PlaylistPlayer& player);

// Ctrl+Shift+O: the audio files under a chosen folder, sorted, replace the playlist.
void PlaylistAddFolder(PlaylistPlayer& player);

// Ctrl+V: copied files (a file list), else lines of text (URLs, folders, audio files).
void PlaylistPaste(PlaylistPlayer& player);

// Flips Shuffle, says so and saves the settings.
void PlaylistToggleShuffle(PlaylistPlayer& player);

}  // namespace corvellum
