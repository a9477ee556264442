#include "ui/logic/startup_playlist.h"

#include <filesystem>
#include <system_error>

#include "playlist/folder_scan.h"
#include "playlist/playlist_entry.h"
#include "playlist/playlist_file.h"

namespace corvellum {

std::vector<std::string> EntriesForPath(const std::string& path, const ScanControl& control) {
    // A station or podcast address given on the command line plays like any entry.
    if (IsUrlEntry(path)) return {path};
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return {};
    if (std::filesystem::is_directory(status)) {
        std::vector<std::string> scanned;
        ScanFolder(path, scanned, control);
        SortScannedPaths(scanned);
        return scanned;
    }
    if (IsPlaylistFile(path)) return LoadPlaylist(path, control);
    // Relative paths from a shell are made absolute so a later hand-off still finds them.
    return {std::filesystem::absolute(path, error).lexically_normal().string()};
}

std::vector<std::string> EntriesForPaths(const std::vector<std::string>& paths,
                                         const ScanControl& control) {
    std::vector<std::string> entries;
    for (const auto& path : paths) {
        if (control.cancelled()) break;
        auto more = EntriesForPath(path, control);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    return entries;
}

FolderExpansion StartEntriesForPaths(const std::vector<std::string>& paths, bool loadFolder,
                                     const ScanControl& control) {
    FolderExpansion start;
    start.entries = EntriesForPaths(paths, control);
    // A URL has no folder to expand to; it plays as Open URL would play it.
    if (loadFolder && start.entries.size() == 1 && !IsUrlEntry(start.entries.front()))
        return ExpandToFolder(start.entries.front(), control);
    return start;
}

std::vector<std::string> ExistingPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> existing;
    for (const auto& path : paths) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            existing.push_back(std::filesystem::absolute(path, error).lexically_normal().string());
        }
    }
    return existing;
}

}  // namespace corvellum
