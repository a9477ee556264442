/*
 * Builds the effect presets popup menu over a window and carries out the chosen command. Each
 * saved name, up to kPresetMenuMax, appears twice: once as a load item and once in a Delete
 * submenu. Its command id is the base constant plus its index in the list from ListPresets, and
 * the chosen id is turned back into that index for the preset functions. MenuPosition decides
 * where the menu opens, and the GTK menu is moved to its first item so keyboard users land on
 * something.
 */
#include "ui/presets_menu.h"

#include <gtk/gtk.h>
#include <wx/menu.h>

#include <algorithm>

#include "audio/effect_presets.h"
#include "ui/dialog_helpers.h"
#include "ui/save_preset_dialog.h"

namespace corvellum {

namespace {

// Returns client coordinates, as GetPopupMenuSelectionFromUser takes them. A mouse at client (500,
// 10) over a 400-pixel-wide window lies outside the client rectangle, so the fixed corner point is
// used instead.
wxPoint MenuPosition(wxWindow* window) {
    const wxPoint mouse = window->ScreenToClient(wxGetMousePosition());
    if (wxRect(window->GetClientSize()).Contains(mouse)) return mouse;
    // Near the top-left corner, so a keyboard user's menu never opens off the window.
    return window->ScreenToClient(window->GetScreenPosition() + wxPoint(20, 40));
}

}  // namespace

void ShowPresetMenu(wxWindow* window, EffectParams& fx, const std::filesystem::path& iniFile) {
    const std::vector<std::string> names = ListPresets(iniFile);
    // The cap keeps every id inside its 100-wide range. With 150 presets only the first 100
    // appear, load ids stay within 7000..7099, delete ids within 7100..7199, and neither reaches
    // the save id 7200.
    const int shown = std::min(static_cast<int>(names.size()), kPresetMenuMax);
    wxMenu menu;
    if (names.empty()) {
        menu.Append(wxID_ANY, WxTr("(No presets saved)"))->Enable(false);
    } else {
        for (int i = 0; i < shown; ++i) menu.Append(kPresetLoadCommand + i, Wx(names[i]));
        menu.AppendSeparator();
        auto* remove = new wxMenu;
        for (int i = 0; i < shown; ++i) remove->Append(kPresetDeleteCommand + i, Wx(names[i]));
        menu.AppendSubMenu(remove, WxTr("&Delete preset"));
    }
    menu.AppendSeparator();
    menu.Append(kPresetSaveCommand, WxTr("&Save current as new preset..."));

    // Opened from a key, the menu starts on its first item, which the screen reader reads.
    menu.Bind(wxEVT_MENU_OPEN, [&menu](wxMenuEvent& event) {
        // Only the top menu's own open selects its first item; opening the Delete submenu sends an
        // event for that submenu and is left alone. m_menu is the native GTK menu and may still be
        // null.
        if (event.GetMenu() == &menu && menu.m_menu)
            gtk_menu_shell_select_first(GTK_MENU_SHELL(menu.m_menu), TRUE);
        event.Skip();
    });
    // When the menu is dismissed the result is wxID_NONE, which matches none of the branches
    // below, so nothing happens.
    const int chosen = window->GetPopupMenuSelectionFromUser(menu, MenuPosition(window));
    if (chosen == kPresetSaveCommand) {
        if (std::optional<std::string> typed = AskPresetName(window))
            SavePresetAs(fx, iniFile, *typed);
    } else if (chosen >= kPresetDeleteCommand && chosen < kPresetDeleteCommand + kPresetMenuMax) {
        // The offset is the preset's index in the listed names: choosing id 7103 deletes index 3.
        DeletePresetAt(fx, iniFile, chosen - kPresetDeleteCommand);
    } else if (chosen >= kPresetLoadCommand && chosen < kPresetLoadCommand + kPresetMenuMax) {
        LoadPresetAt(fx, iniFile, chosen - kPresetLoadCommand);
    }
}

}  // namespace corvellum
