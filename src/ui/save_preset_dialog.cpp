/*
 * Runs the Save Effect Preset box as a modal dialog. It holds a label, a length-limited name field
 * and OK/Cancel buttons in nested box sizers, and is translated and named before it shows. OK
 * returns the field's text as typed, and any other ending returns nothing.
 */
#include "ui/save_preset_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/effect_presets.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/translate_ui.h"

namespace corvellum {

std::optional<std::string> AskPresetName(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, wxString::FromUTF8("Save Effect Preset"), wxDefaultPosition,
                    wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxString::FromUTF8("save_preset"));
    auto* label = new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8("Preset &name:"));
    auto* edit =
        new wxTextCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    edit->SetMaxLength(kPresetNameMax);
    auto* ok = new wxButton(&dialog, wxID_OK, wxString::FromUTF8("OK"));
    auto* cancel = new wxButton(&dialog, wxID_CANCEL, wxString::FromUTF8("Cancel"));
    ok->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(edit, 0, wxEXPAND | wxALL, 10);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog.SetSizerAndFit(column);

    TranslateDialog(&dialog);
    NameControls(&dialog);
    // Escape ends the modal loop with wxID_CANCEL, so the check below returns nullopt for it.
    dialog.SetEscapeId(wxID_CANCEL);
    edit->SetFocus();
    // Cancel, Escape and closing the window all give nullopt. OK with an empty field gives an
    // empty string, not nullopt.
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return Utf8(edit->GetValue());
}

}  // namespace corvellum
