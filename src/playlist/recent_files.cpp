/*
 * Keeps the list newest first: any equal entry is erased before the new one goes to the front,
 * then the tail is cut to kMaxRecentFiles.
 */
#include "playlist/recent_files.h"

namespace corvellum {

void AddRecentFile(std::vector<std::string>& recent, std::string_view entry) {
    if (entry.empty() || entry.find("://") != std::string_view::npos) return;
    std::erase_if(recent, [&](const std::string& e) { return e == entry; });
    recent.insert(recent.begin(), std::string(entry));
    if (recent.size() > static_cast<std::size_t>(kMaxRecentFiles)) recent.resize(kMaxRecentFiles);
}

}  // namespace corvellum
