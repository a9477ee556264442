// Puts a window's or a menu's texts into the interface language. The texts are the string
// table's keys (the English texts); a text without an entry stays as it is.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

namespace corvellum {

// The direct children's labels, then the window's own title.
void TranslateDialog(wxWindow* dialog);
// Item texts, shortcut hints included, through every submenu.
void TranslateMenu(wxMenu* menu);
void TranslateMenu(wxMenuBar* menuBar);

}  // namespace corvellum
