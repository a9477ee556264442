// Help > About: the program's name, version and source commit, in a read-only text that takes
// the focus so that a screen reader reads it at once.
#pragma once

#include <wx/window.h>

#include <string>

namespace corvellum {

// The text shown: name, a line about the program, "Version: ..." and "Commit: ...".
std::string AboutText();

void ShowAboutDialog(wxWindow* parent);

}  // namespace corvellum
