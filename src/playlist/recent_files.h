// The Recent Files list: full paths, most recent first, at most kMaxRecentFiles of them.
// Corvellum.ini stores it (settings/recent_files_store.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/recent_files_store.h"

namespace corvellum {

// Moves the entry to the front (adding it when new) and keeps the list at its limit. Empty
// entries and URLs are never recent files. Paths are compared exactly: Linux file names differ
// by case.
void AddRecentFile(std::vector<std::string>& recent, std::string_view entry);

}  // namespace corvellum
