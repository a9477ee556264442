// The play queue: paths and URLs in play order, and the entry that is open.
#pragma once

#include <string>
#include <vector>

namespace corvellum {

struct Playlist {
    // Full paths or URLs (UTF-8); no duplicate check, no per-entry data.
    std::vector<std::string> entries;
    // The entry last played, or -1; a value outside entries means there is no current entry.
    int currentIndex = -1;

    int size() const { return static_cast<int>(entries.size()); }
    bool hasCurrent() const { return currentIndex >= 0 && currentIndex < size(); }
    // The current entry; empty when there is none.
    const std::string& current() const {
        static const std::string kNone;
        return hasCurrent() ? entries[static_cast<std::size_t>(currentIndex)] : kNone;
    }
};

}  // namespace corvellum
