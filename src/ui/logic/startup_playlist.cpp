#include "ui/logic/startup_playlist.h"

#include <filesystem>
#include <system_error>

#include "playlist/folder_scan.h"
#include "playlist/playlist_file.h"

namespace corvellum {

std::vector<std::string> EntriesForPath(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return {};
    if (std::filesystem::is_directory(status)) {
        std::vector<std::string> scanned;
        ScanFolder(path, scanned);
        SortScannedPaths(scanned);
        return scanned;
    }
    if (IsPlaylistFile(path)) return LoadPlaylist(path);
    // Relative paths from a shell are made absolute so a later hand-off still finds them.
    return {std::filesystem::absolute(path, error).lexically_normal().string()};
}

std::vector<std::string> EntriesForPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> entries;
    for (const auto& path : paths) {
        auto more = EntriesForPath(path);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    return entries;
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
