// Reading outside files without blocking on special files.
#pragma once

#include <filesystem>
#include <string>

namespace corvellum {

// A read-only descriptor of a regular file, or -1. A FIFO or device named like a playlist
// would block or never end, so only regular files are opened.
int OpenRegularFile(const std::filesystem::path& path);

// The whole content of a regular file; false when it cannot be opened or read.
bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace corvellum
