/*
 * Finds the home folder, the XDG base folders and the music and download folders. Each XDG
 * variable is used only when it holds an absolute path, else a folder under the home. The user
 * folders come from user-dirs.dirs in the config folder, with ~/Music or ~/Downloads when the key
 * is missing or unusable.
 */
#include "common/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// An XDG variable counts only when it holds an absolute path.
fs::path FromEnv(const char* name, const fs::path& fallback) {
    const char* v = std::getenv(name);
    if (v && *v == '/') return fs::path(v);
    return fallback;
}

}  // namespace

fs::path HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
    // An unset or empty HOME falls back to the password database, then to /tmp.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path XdgConfigHome() {
    return FromEnv("XDG_CONFIG_HOME", HomeFolder() / ".config");
}
fs::path XdgDataHome() {
    return FromEnv("XDG_DATA_HOME", HomeFolder() / ".local" / "share");
}
fs::path XdgCacheHome() {
    return FromEnv("XDG_CACHE_HOME", HomeFolder() / ".cache");
}
fs::path XdgStateHome() {
    return FromEnv("XDG_STATE_HOME", HomeFolder() / ".local" / "state");
}

fs::path ReadUserDir(const fs::path& userDirsFile, const char* key, const fs::path& home) {
    std::ifstream in(userDirsFile);
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        // Only the first line that starts with the key and "=" is used, usable or not.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // "$HOME/Music" gives home/Music and "$HOME" alone gives home; a relative value gives
        // empty, so the caller uses its default.
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            return rest.empty() ? home : home / rest;
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
        return {};
    }
    return {};
}

fs::path MusicFolder() {
    fs::path p = ReadUserDir(XdgConfigHome() / "user-dirs.dirs", "XDG_MUSIC_DIR", HomeFolder());
    return p.empty() ? HomeFolder() / "Music" : p;
}

fs::path DownloadsFolder() {
    fs::path p = ReadUserDir(XdgConfigHome() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR", HomeFolder());
    return p.empty() ? HomeFolder() / "Downloads" : p;
}

}  // namespace corvellum
