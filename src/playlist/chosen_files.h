// The playlist a set of files chosen in the Open dialog becomes.
#pragma once

#include <string>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// Several files: each in turn, a playlist file giving its entries. One file: a playlist file
// becomes the playlist; with loadFolder, the file's folder starting at the file; else the file
// alone. Start index 0 unless the folder expansion says otherwise.
FolderExpansion PlaylistFromChosenFiles(const std::vector<std::string>& files, bool loadFolder,
                                        const ScanControl& control = {});

}  // namespace corvellum
