// The stored recent-files list: section RecentFiles, keys File0..File9, most recent first.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_document.h"

namespace corvellum {

inline constexpr int kMaxRecentFiles = 10;

// The non-empty entries in key order.
std::vector<std::string> ReadRecentFiles(const IniDocument& doc);
// Empties the section, then writes the list from File0, at most ten entries.
void WriteRecentFiles(IniDocument& doc, const std::vector<std::string>& files);

}  // namespace corvellum
