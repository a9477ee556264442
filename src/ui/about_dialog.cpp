/*
 * Builds the About text from translated lines and build information, and shows it in a modal
 * dialog with a single OK button.
 */
#include "ui/about_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "i18n/translate.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/translate_ui.h"
#include "updates/build_info.h"

namespace corvellum {

std::string AboutText() {
    return std::string("Corvellum\n") + Translate("A keyboard-driven media player.") + "\n" +
           Translate("Version: ") + BuildVersion() + "\n" + Translate("Commit: ") + BuildCommit();
}

void ShowAboutDialog(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, "About Corvellum", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE, "about");
    auto* column = new wxBoxSizer(wxVERTICAL);
    // One label beside the one button: a screen reader reads it whole as the dialog opens.
    column->Add(new wxStaticText(&dialog, wxID_ANY, Wx(AboutText())), 0, wxALL, 10);
    auto* ok = new wxButton(&dialog, wxID_OK, "OK");
    ok->SetDefault();
    column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog.SetSizerAndFit(column);

    // Translation and naming run after layout, over the finished child windows; NameControls also
    // gives the window the dialog role for accessibility and names the OK button.
    TranslateDialog(&dialog);
    NameControls(&dialog);
    // Escape ends the dialog through OK, its only button, and focus starts on that button.
    dialog.SetEscapeId(wxID_OK);
    ok->SetFocus();
    dialog.ShowModal();
}

}  // namespace corvellum
