/*
 * Turns the files picked in the Open dialog into a playlist, expanding playlist files into their
 * entries and, for a single ordinary file with loadFolder, into its folder.
 */
#include "playlist/chosen_files.h"

#include "playlist/playlist_file.h"

namespace corvellum {

FolderExpansion PlaylistFromChosenFiles(const std::vector<std::string>& files, bool loadFolder,
                                        const ScanControl& control) {
    FolderExpansion result;
    // Only a single pick can expand to its folder; with several picks loadFolder is ignored and
    // startIndex keeps its default.
    if (files.size() == 1) {
        const std::string& file = files.front();
        if (IsPlaylistFile(file)) {
            result.entries = LoadPlaylist(file, control);
        } else if (loadFolder) {
            result = ExpandToFolder(file, control);
        } else {
            result.entries.push_back(file);
        }
        return result;
    }
    for (const std::string& file : files) {
        if (IsPlaylistFile(file)) {
            std::vector<std::string> listed = LoadPlaylist(file, control);
            // Each playlist's entries are spliced in where it was picked, keeping the pick order.
            result.entries.insert(result.entries.end(), listed.begin(), listed.end());
        } else {
            result.entries.push_back(file);
        }
    }
    return result;
}

}  // namespace corvellum
