// How one line or value of a playlist file becomes playlist entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// Longest line or value a playlist reader takes, in bytes; longer ones are skipped whole.
inline constexpr std::size_t kMaxPlaylistLineBytes = 4095;

// "scheme://..." (a scheme of two characters or more, so "C://" stays a drive path).
bool IsUrlEntry(std::string_view entry);

// Strict UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252, the encoding of
// playlists saved by older Windows programs.
std::string DecodePlaylistText(std::string_view bytes);

// The playlist file's folder with its trailing "/", or empty when the path has no folder part.
std::string PlaylistFolderPrefix(std::string_view playlistPath);

// URLs are kept; a path that neither starts with "/" nor has a drive letter ("C:\...") is
// relative to the playlist's folder, with "\" read as a folder separator; an existing folder
// becomes the audio files under it (unsorted). Anything else is added as it stands, existing
// or not.
void ResolvePlaylistEntry(std::string entry, std::string_view folderPrefix,
                          std::vector<std::string>& out, const ScanControl& control = {});

}  // namespace corvellum
