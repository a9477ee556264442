// Turning folders into playlist entries: the recursive scan behind Add Folder, paste and
// folder lines in playlists, and the expansion of one file to its folder's audio files.
#pragma once

#include <string>
#include <vector>

namespace corvellum {

// Deepest sub-folder level a scan enters (the chosen folder is level 0).
inline constexpr int kMaxScanDepth = 32;

// Appends folder + "/" + name for every regular file with a supported audio extension, in
// the order the file system lists them; a sub-folder is scanned where it is met. Symbolic
// links are skipped (they can form loops), as are folders that cannot be read.
void ScanFolder(const std::string& folder, std::vector<std::string>& out);

// Ordinal order of the UTF-16 forms, so a sub-folder's files sort by the sub-folder's name.
void SortScannedPaths(std::vector<std::string>& paths);

struct FolderExpansion {
    std::vector<std::string> entries;
    int startIndex = 0;
};

// The audio files of the file's folder (not its sub-folders), unsorted, starting at the file
// itself; just the path when it has no folder part, the folder cannot be read or holds no
// audio file (a video chosen alone still plays).
FolderExpansion ExpandToFolder(const std::string& path);

}  // namespace corvellum
