#include "ui/tray_icon.h"

#include <wx/artprov.h>
#include <wx/menu.h>

#include "shell/command_ids.h"
#include "ui/translate_ui.h"

namespace corvellum {

TrayIcon::TrayIcon(std::function<void(int)> post) : post_(std::move(post)) {
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { post_(cmd::kRestoreFromTray); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { post_(event.GetId()); });
}

void TrayIcon::show() {
    if (shown_) return;
    wxIcon icon = wxArtProvider::GetIcon("corvellum", wxART_OTHER, wxSize(22, 22));
    if (!icon.IsOk()) icon = wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_OTHER);
    shown_ = SetIcon(icon, "Corvellum");
}

void TrayIcon::remove() {
    if (shown_) RemoveIcon();
    shown_ = false;
}

wxMenu* TrayIcon::CreatePopupMenu() {
    auto* menu = new wxMenu;
    menu->Append(cmd::kRestoreFromTray, "&Restore");
    menu->AppendSeparator();
    menu->Append(cmd::kPlayPause, "&Play/Pause");
    menu->Append(cmd::kStop, "&Stop");
    menu->Append(cmd::kPrevious, "P&revious");
    menu->Append(cmd::kNext, "&Next");
    menu->AppendSeparator();
    menu->Append(cmd::kTrayExit, "E&xit");
    TranslateMenu(menu);
    return menu;
}

}  // namespace corvellum
