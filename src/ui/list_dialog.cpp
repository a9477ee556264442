/*
 * Shared construction for the single-list dialogs: a list, its layout, the finishing steps and a
 * key handler. LayOutListDialog builds the sizers and hands the column to FinishListDialog, which
 * must run after every control exists.
 */
#include "ui/list_dialog.h"

#include <utility>

#include "ui/control_names.h"
#include "ui/translate_ui.h"

namespace corvellum {

wxListBox* NewSingleRowList(wxWindow* parent) {
    return new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                         wxLB_SINGLE | wxLB_NEEDED_SB);
}

void FinishListDialog(wxDialog* dialog, wxSizer* column) {
    dialog->SetSizer(column);
    dialog->SetMinSize(wxSize(300, 200));

    // Translation comes before naming, so the accessible names take the translated labels.
    TranslateDialog(dialog);
    NameControls(dialog);
    dialog->SetEscapeId(wxID_CANCEL);
}

void LayOutListDialog(wxDialog* dialog, wxWindow* label, wxListBox* list, wxButton* first, int gap,
                      wxButton* second, wxButton* close) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(first, 0, wxRIGHT, gap);
    buttons->Add(second, 0);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 7);
    column->Add(list, 1, wxEXPAND | wxALL, 7);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    FinishListDialog(dialog, column);
}

void BindListKeys(wxDialog* dialog, wxListBox* list, ListKeys keys) {
    // A char hook on the dialog sees the key before the focused list does, so the list's own
    // handling never takes Enter or Delete.
    dialog->Bind(wxEVT_CHAR_HOOK, [dialog, list, keys = std::move(keys)](wxKeyEvent& event) {
        // Keys pressed while another control has the focus, or with any modifier, pass on
        // untouched.
        if (wxWindow::FindFocus() != list || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        switch (event.GetKeyCode()) {
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER:
                keys.activate();
                return;
            case WXK_DELETE:
            case WXK_NUMPAD_DELETE:
                keys.remove();
                return;
            case WXK_ESCAPE:
                dialog->EndModal(wxID_CANCEL);
                return;
            default:
                event.Skip();
        }
    });
}

}  // namespace corvellum
