/*
 * Shows a modal, resizable list of the message history, newest first, and copies the selected
 * message's text to the clipboard through the UiPort, by the Copy button or by Ctrl+C in the list.
 * The constructor takes a snapshot of the entries into two parallel vectors: rows_ for display,
 * with each entry's age, and texts_ for copying, so line n of the list matches texts_[n]. The
 * snapshot does not follow messages added while the dialog is open.
 */
#include "ui/message_history_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "ui/dialog_helpers.h"
#include "ui/list_dialog.h"

namespace corvellum {

namespace {

class MessageHistoryDialog : public wxDialog {
  public:
    MessageHistoryDialog(wxWindow* parent, const MessageHistory& history, UiPort& ui)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Message History"), wxDefaultPosition,
                   wxSize(560, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                   wxString::FromUTF8("message_history")),
          ui_(ui) {
        // Each row carries its age as it was when the dialog opened, newest first, so the list
        // starts on what was said last.
        for (auto it = history.entries().rbegin(); it != history.entries().rend(); ++it) {
            // rows_ and texts_ grow in step, one of each per entry; copySelected depends on their
            // indexes matching the list's lines.
            rows_.push_back(history.withAge(*it));
            texts_.push_back(it->text);
        }
        auto* label = new wxStaticText(
            this, wxID_ANY, wxString::FromUTF8("Messages, newest first (Ctrl+C to copy):"));
        list_ = NewSingleRowList(this);
        auto* copy = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Copy"));
        // With wxID_CANCEL, wxDialog's default handling ends the modal loop on this button, with
        // no handler of its own.
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(copy, 0);
        buttons->AddStretchSpacer();
        buttons->Add(close, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(list_, 1, wxEXPAND | wxALL, 7);
        column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
        FinishListDialog(this, column);
        copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { copySelected(); });
        Bind(wxEVT_CHAR_HOOK, &MessageHistoryDialog::onKey, this);
        // Selects the first line only when there is one; -1 leaves an empty list with no
        // selection.
        ShowListRows(list_, rows_, rows_.empty() ? -1 : 0);
    }

  private:
    void copySelected() {
        const int row = list_->GetSelection();
        // GetSelection gives -1 when nothing is selected, as with an empty history, and the upper
        // bound keeps the index inside texts_.
        if (row < 0 || row >= static_cast<int>(texts_.size())) return;
        ui_.setClipboardText(texts_[static_cast<std::size_t>(row)]);
    }

    void onKey(wxKeyEvent& event) {
        // Caught only when the list has focus and Control is the sole modifier, so Ctrl+Shift+C,
        // and Ctrl+C in any other control, go on through Skip as usual.
        if (FindFocus() == list_ && event.GetModifiers() == wxMOD_CONTROL &&
            event.GetKeyCode() == 'C') {
            copySelected();
            return;
        }
        event.Skip();
    }

    UiPort& ui_;
    std::vector<std::string> rows_;
    std::vector<std::string> texts_;
    wxListBox* list_ = nullptr;
};

}  // namespace

void ShowMessageHistoryDialog(wxWindow* parent, const MessageHistory& history, UiPort& ui) {
    MessageHistoryDialog dialog(parent, history, ui);
    dialog.ShowModal();
}

}  // namespace corvellum
