// The tag window: one field's text in a read-only box, selected so it can be copied.
#pragma once

#include <wx/window.h>

#include <string>

namespace corvellum {

// caption is fixed English text (the field's name); Enter, Escape, OK and Cancel close it.
void ShowTagWindow(wxWindow* parent, const std::string& caption, const std::string& text);

}  // namespace corvellum
