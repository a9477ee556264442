#include "ui/about_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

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
    auto* text = new wxTextCtrl(&dialog, wxID_ANY, Wx(AboutText()), wxDefaultPosition,
                                wxSize(360, 90), wxTE_MULTILINE | wxTE_READONLY);
    auto* ok = new wxButton(&dialog, wxID_OK, "OK");
    ok->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 1, wxEXPAND | wxALL, 8);
    column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog.SetSizerAndFit(column);

    TranslateDialog(&dialog);
    NameControls(&dialog);
    SetAccessibleName(text, WxTr("About Corvellum"));
    dialog.SetEscapeId(wxID_OK);
    // A read-only text keeps Enter to itself; here it closes, as on the button.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            dialog.EndModal(wxID_OK);
            return;
        }
        event.Skip();
    });
    text->SetFocus();
    text->SetInsertionPoint(0);
    dialog.ShowModal();
}

}  // namespace corvellum
