// The remembered playlist: sections State and Playlist of Corvellum.ini.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_document.h"

namespace corvellum {

struct RememberedPlaylist {
    std::vector<std::string> entries;  // empty = nothing to restore
    int currentIndex = -1;             // inside entries whenever entries is not empty
    double lastPosition = 0.0;         // seconds; seek there when above 0 and not live
};

// Non-empty "Track<n>" entries for n below TrackCount; a CurrentTrack outside them becomes 0.
// With no entries, LastFile alone (when set) becomes the playlist.
RememberedPlaylist ReadPlaylistState(const IniDocument& doc);
// Empties Playlist; with rememberState, writes the entries, the current index (-1 for none),
// LastFile and LastPosition; without it, resets State to an empty playlist.
void WritePlaylistState(IniDocument& doc, bool rememberState,
                        const std::vector<std::string>& entries, int currentIndex,
                        double positionSeconds);

RememberedPlaylist RestorePlaylistState(const std::filesystem::path& file);
// One atomic replacement of the file; false when it could not be written.
bool SavePlaylistState(const std::filesystem::path& file, bool rememberState,
                       const std::vector<std::string>& entries, int currentIndex,
                       double positionSeconds);

}  // namespace corvellum
