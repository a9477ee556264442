// The private folder for the single-instance lock and socket.
#pragma once

#include <filesystem>

namespace corvellum {

// True when the folder exists as a real directory (not a symbolic link), belongs to this user
// and gives no access to anyone else. Creates it with mode 0700 when create is set and it is
// missing.
bool IsPrivateFolder(const std::filesystem::path& folder, bool create);

// $XDG_RUNTIME_DIR when it is set, absolute and private; else /tmp/corvellum-<uid>, created
// private. Empty when neither can be used safely (another user owns the /tmp folder, say).
std::filesystem::path RuntimeFolder();

}  // namespace corvellum
