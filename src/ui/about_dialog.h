// Help > About: the program's name, version and source commit, in a label a screen reader reads
// when the dialog opens, and OK.
#pragma once

#include <wx/window.h>

#include <string>

namespace corvellum {

// The text shown: name, a line about the program, "Version: ..." and "Commit: ...".
std::string AboutText();

void ShowAboutDialog(wxWindow* parent);

}  // namespace corvellum
