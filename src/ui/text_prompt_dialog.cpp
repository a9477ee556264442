/*
 * Asks for one line of text in a modal dialog built from a TextPrompt and returns it as UTF-8, or
 * nothing when the dialog ends other than through OK. The title and label go in as their English
 * keys and TranslateDialog then turns them into the interface language.
 */
#include "ui/text_prompt_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "i18n/translate.h"
#include "ui/control_names.h"
#include "ui/translate_ui.h"

namespace corvellum {

std::optional<std::string> AskText(wxWindow* parent, const TextPrompt& prompt) {
    wxDialog dialog(parent, wxID_ANY, wxString::FromUTF8(prompt.title), wxDefaultPosition,
                    wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxString::FromUTF8(prompt.name));
    auto* label = new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(prompt.label));
    auto* edit = new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(prompt.initialText),
                                wxDefaultPosition, wxSize(360, -1));
    // A maxLength of 0 sets no limit, because SetMaxLength is skipped entirely.
    if (prompt.maxLength > 0) edit->SetMaxLength(prompt.maxLength);
    auto* ok = new wxButton(&dialog, wxID_OK, wxString::FromUTF8("OK"));
    auto* cancel = new wxButton(&dialog, wxID_CANCEL, wxString::FromUTF8("Cancel"));
    ok->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxALL, 8);
    column->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetSizerAndFit(column);

    TranslateDialog(&dialog);
    NameControls(&dialog);
    // Escape ends the dialog as Cancel does, so it also yields nullopt.
    dialog.SetEscapeId(wxID_CANCEL);
    edit->SetFocus();
    edit->SelectAll();
    // An empty field confirmed with OK gives an empty string, which callers can tell apart from a
    // cancel.
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(edit->GetValue().utf8_str());
}

}  // namespace corvellum
