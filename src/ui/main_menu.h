// The main window's menu bar, built from the command ids with the texts as the string table
// keys them (translated afterwards by TranslateMenu).
#pragma once

#include <wx/menu.h>

#include <string>
#include <vector>

namespace corvellum {

struct MainMenu {
    wxMenuBar* bar = nullptr;
    wxMenu* recentFiles = nullptr;  // the File menu's one submenu
};

MainMenu BuildMainMenu();

// Empties the Recent Files submenu and fills it from the list (most recent first).
void RebuildRecentFilesMenu(wxMenu* recentMenu, const std::vector<std::string>& recentFiles);

}  // namespace corvellum
