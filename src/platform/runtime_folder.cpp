/*
 * Picks the folder for per-user runtime files. It uses $XDG_RUNTIME_DIR when that passes the
 * privacy check, and otherwise a per-uid folder under /tmp, created with mode 0700 and then
 * checked the same way.
 */
#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/log.h"

namespace corvellum {

bool IsPrivateFolder(const std::filesystem::path& folder, bool create) {
    const std::string path = folder.string();
    // EEXIST is not a failure: the existing entry is then judged by lstat below, so a folder made
    // by another user is still rejected.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat: a symbolic link planted in /tmp by someone else must not be followed.
    if (::lstat(path.c_str(), &st) != 0) return false;
    // The 077 test forbids every group and other permission bit, so mode 0700 passes and 0750
    // fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::filesystem::path RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/' && IsPrivateFolder(xdg, false)) return xdg;

    const std::filesystem::path fallback = "/tmp/corvellum-" + std::to_string(::geteuid());
    if (IsPrivateFolder(fallback, true)) return fallback;
    LogWriteF("INSTANCE", "No private runtime folder (%s is not ours or not private)",
              fallback.c_str());
    return {};
}

}  // namespace corvellum
