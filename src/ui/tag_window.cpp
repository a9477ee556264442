/*
 * Shows one text in a read-only multi-line box inside a modal dialog, the whole text selected so
 * it can be copied at once. The dialog is built, its button translated, its English caption put
 * back, and it is run and destroyed within ShowTagWindow.
 */
#include "ui/tag_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ui/control_names.h"
#include "ui/translate_ui.h"

namespace corvellum {

void ShowTagWindow(wxWindow* parent, const std::string& caption, const std::string& text) {
    const wxString title = wxString::FromUTF8(caption);
    wxDialog dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "tag_window");
    auto* edit = new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                                wxSize(400, 120), wxTE_MULTILINE | wxTE_READONLY);
    auto* ok = new wxButton(&dialog, wxID_OK, wxString::FromUTF8("OK"));
    ok->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(edit, 1, wxEXPAND | wxALL, 8);
    column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // The box takes the stretch factor 1, so when the window is resized only the text grows and
    // the button stays at its natural size.
    dialog.SetSizerAndFit(column);

    // The caption stays English; only the button follows the interface language.
    TranslateDialog(&dialog);
    // TranslateDialog also translates the title, so it is set again afterwards to keep the caption
    // in English.
    dialog.SetTitle(title);
    SetAccessibleName(edit, title);
    NameControls(&dialog);
    // With the escape id on OK, Escape and the close box end the dialog as OK does.
    dialog.SetEscapeId(wxID_OK);
    // A multi-line box keeps Enter for itself; here Enter closes, as in the other boxes.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
            dialog.EndModal(wxID_OK);
            return;
        }
        event.Skip();
    });
    edit->SetFocus();
    edit->SelectAll();
    dialog.ShowModal();
}

}  // namespace corvellum
