// The user's folders by the XDG base-directory and user-dirs rules.
#pragma once

#include <filesystem>

namespace corvellum {

std::filesystem::path HomeFolder();
std::filesystem::path XdgConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path XdgDataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path XdgCacheHome();   // $XDG_CACHE_HOME, else ~/.cache
std::filesystem::path XdgStateHome();   // $XDG_STATE_HOME, else ~/.local/state

// XDG_MUSIC_DIR / XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Music, ~/Downloads.
std::filesystem::path MusicFolder();
std::filesystem::path DownloadsFolder();

// Reads one key ("XDG_MUSIC_DIR") of a user-dirs.dirs file; empty when absent.
// "$HOME" at the start of the value is expanded with home.
std::filesystem::path ReadUserDir(const std::filesystem::path& userDirsFile, const char* key,
                                  const std::filesystem::path& home);

}  // namespace corvellum
