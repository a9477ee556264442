// The items of the Recent Files submenu.
#pragma once

#include <string>
#include <vector>

namespace corvellum {

struct RecentMenuItem {
    int id = 0;  // 6000 + position; 0 for the disabled "(Empty)" item
    std::string label;
};

// "&1 name" .. "&9 name", then "&0 name"; one disabled "(Empty)" item for an empty list.
std::vector<RecentMenuItem> RecentMenuItems(const std::vector<std::string>& recentFiles);

}  // namespace corvellum
