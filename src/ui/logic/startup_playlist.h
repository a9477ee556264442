// The playlist a command line (or a path handed over by another instance) stands for.
#pragma once

#include <string>
#include <vector>

namespace corvellum {

// Every path that names an existing object, in order; a playlist file (.m3u, .m3u8, .pls)
// contributes its entries instead of itself, a folder its audio files (scanned, sorted).
std::vector<std::string> EntriesForPaths(const std::vector<std::string>& paths);
std::vector<std::string> EntriesForPath(const std::string& path);

// The paths that name an existing object, as given.
std::vector<std::string> ExistingPaths(const std::vector<std::string>& paths);

}  // namespace corvellum
