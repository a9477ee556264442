// PLS playlists, read with the rules of Windows profile files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// Highest "File" key number a PLS reader looks at.
inline constexpr int kMaxPlsEntries = 1000;

// The values of "File1", "File2", ... of section "playlist" (names compared without case),
// stopping at the first missing or empty key, each resolved against the file's folder. Other
// keys are not used. Empty when the file cannot be read.
std::vector<std::string> LoadPls(const std::string& path, const ScanControl& control = {});

// The same "File" values from PLS bytes, decoded but not resolved: no file is looked at.
std::vector<std::string> ReadPlsEntries(std::string_view bytes);

}  // namespace corvellum
