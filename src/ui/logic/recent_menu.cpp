/*
 * Turns the recent file list into menu items with command ids and numbered mnemonic labels.
 */
#include "ui/logic/recent_menu.h"

#include "shell/command_ids.h"
#include "ui/logic/window_title.h"

namespace corvellum {

std::vector<RecentMenuItem> RecentMenuItems(const std::vector<std::string>& recentFiles) {
    std::vector<RecentMenuItem> items;
    if (recentFiles.empty()) {
        items.push_back({0, "(Empty)"});  // fixed English text
        return items;
    }
    // Files beyond the command id range are left out.
    const int count = cmd::kRecentFileLast - cmd::kRecentFileFirst + 1;
    for (int i = 0; i < static_cast<int>(recentFiles.size()) && i < count; ++i) {
        // The tenth file gets "&0", since 10 % 10 is 0.
        std::string label = "&" + std::to_string((i + 1) % 10) + " ";
        label += FileNameOf(recentFiles[static_cast<std::size_t>(i)]);
        items.push_back({cmd::kRecentFileFirst + i, label});
    }
    return items;
}

}  // namespace corvellum
