// The playlist a command line (or a path handed over by another instance) stands for.
#pragma once

#include <string>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// Every path that names an existing object, in order; a playlist file (.m3u, .m3u8, .pls)
// contributes its entries instead of itself, a folder its audio files (scanned, sorted).
std::vector<std::string> EntriesForPaths(const std::vector<std::string>& paths,
                                         const ScanControl& control = {});
std::vector<std::string> EntriesForPath(const std::string& path, const ScanControl& control = {});

// What the player starts with for paths from a command line or from other instances: their
// entries, and with loadFolder and exactly one entry, that entry's folder starting at it.
// Empty when no path gives an entry.
FolderExpansion StartEntriesForPaths(const std::vector<std::string>& paths, bool loadFolder,
                                     const ScanControl& control = {});

// The paths that name an existing object, as given.
std::vector<std::string> ExistingPaths(const std::vector<std::string>& paths);

}  // namespace corvellum
