// M3U and M3U8 playlists: read with either encoding, written as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// Entries of an M3U or M3U8 file, resolved against its folder; empty when it cannot be read.
// A UTF-8 byte-order mark is skipped; blank lines and "#" lines are ignored; each line is
// strict UTF-8 or else Windows-1252. Lines longer than the line limit, or holding a NUL byte,
// cannot be paths and are skipped.
std::vector<std::string> LoadM3u(const std::string& path, const ScanControl& control = {});

// The entry lines of M3U bytes by the same rules, decoded but not resolved: no file is looked at.
std::vector<std::string> ReadM3uEntries(std::string_view bytes);

// The bytes Save writes: UTF-8 byte-order mark, "#EXTM3U", one entry per line, CR LF ends.
std::string M3uText(const std::vector<std::string>& entries);

// Replaces the file atomically; false when it cannot be written.
bool SaveM3u(const std::filesystem::path& path, const std::vector<std::string>& entries);

}  // namespace corvellum
