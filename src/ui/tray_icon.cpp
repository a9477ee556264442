/*
 * Shows the tray icon in one of two forms and turns each menu choice into a command passed to
 * post_. When an indicator already exists or a StatusNotifierItem host is found, show() uses an
 * AppIndicator carrying its own copy of the popup menu; otherwise it falls back to the
 * wxTaskBarIcon icon. remove() hides whichever form is shown, and show() after remove() brings the
 * same indicator back without building it again.
 */
#include "ui/tray_icon.h"

#include <libayatana-appindicator/app-indicator.h>
#include <wx/artprov.h>
#include <wx/menu.h>

#include "platform/tray_host.h"
#include "shell/command_ids.h"
#include "ui/translate_ui.h"

namespace corvellum {

TrayIcon::TrayIcon(std::function<void(int)> post) : post_(std::move(post)) {
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { post_(cmd::kRestoreFromTray); });
    // Handles choices from the popup that wx opens on the icon; the indicator's menu is never
    // popped up through the icon, so it gets its own binding below.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { post_(event.GetId()); });
}

TrayIcon::~TrayIcon() {
    // The indicator was made by app_indicator_new and is owned here, so its reference is dropped
    // once; indicatorMenu_ is freed afterwards by its unique_ptr.
    if (indicator_) g_object_unref(indicator_);
}

void TrayIcon::show() {
    if (shown_) return;
    // Once an indicator exists it is reused even without checking the host again, so the form
    // picked first stays for the icon's lifetime.
    if (indicator_ || StatusNotifierHostPresent()) {
        if (!indicator_) {
            indicator_ = app_indicator_new("corvellum", "corvellum",
                                           APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
            app_indicator_set_title(indicator_, "Corvellum");
            // wx builds the menu as a GtkMenu: the item becomes the same menu, with its
            // choices handled as the old icon's are.
            indicatorMenu_.reset(CreatePopupMenu());
            indicatorMenu_->Bind(wxEVT_MENU,
                                 [this](wxCommandEvent& event) { post_(event.GetId()); });
            app_indicator_set_menu(indicator_, GTK_MENU(indicatorMenu_->m_menu));
        }
        // An ACTIVE status makes the indicator visible; remove() only sets it to PASSIVE, which is
        // why a later show() comes straight here.
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
        shown_ = true;
        return;
    }
    wxIcon icon = wxArtProvider::GetIcon("corvellum", wxART_OTHER, wxSize(22, 22));
    if (!icon.IsOk()) icon = wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_OTHER);
    // shown_ follows SetIcon, so a failed fallback icon leaves shown() false and a later show()
    // tries again.
    shown_ = SetIcon(icon, "Corvellum");
}

void TrayIcon::remove() {
    if (shown_) {
        if (indicator_) {
            app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        } else {
            RemoveIcon();
        }
    }
    shown_ = false;
}

// wx calls this each time it opens the icon's popup and owns the menu it returns; show() also
// calls it once for the indicator's menu, which indicatorMenu_ then owns.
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
