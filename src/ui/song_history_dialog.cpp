/*
 * Shows the song history over a parent: the dialog holds a SongHistoryModel on the database and a
 * single-row list that shows the model's rows and selected row. Each list selection is handed to
 * the model, so Copy and Ctrl+C act on the model's selected row. Clear asks through the UI port
 * first, and the list is refilled only when the model reports it cleared. The dialog is built, run
 * and destroyed within ShowSongHistoryDialog.
 */
#include "ui/song_history_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "bookmarks/song_history_model.h"
#include "ui/dialog_helpers.h"
#include "ui/list_dialog.h"

namespace corvellum {

namespace {

class SongHistoryDialog : public wxDialog {
  public:
    // The model is built on the database before any control exists, so fill() at the end of the
    // constructor already has rows to show.
    SongHistoryDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Song History"), wxDefaultPosition,
                   wxSize(560, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                   wxString::FromUTF8("song_history")),
          ui_(ui),
          announcer_(announcer),
          model_(db) {
        auto* label = new wxStaticText(
            this, wxID_ANY,
            wxString::FromUTF8("Recent songs captured from stream metadata (Ctrl+C to copy):"));
        list_ = NewSingleRowList(this);
        auto* copy = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Copy"));
        auto* clear = new wxButton(this, wxID_ANY, wxString::FromUTF8("C&lear"));
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));
        LayOutListDialog(this, label, list_, copy, 5, clear, close);

        copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { copySelected(); });
        clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clearAll(); });
        // Keeps the model's selection equal to the list's on each change, so the model always acts
        // on the row the user sees selected.
        list_->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { model_.select(list_->GetSelection()); });
        Bind(wxEVT_CHAR_HOOK, &SongHistoryDialog::onKey, this);

        fill();
    }

  private:
    // Puts the model's rows into the list and reselects the model's selected row, so after a clear
    // the list shows the model's state rather than the old rows.
    void fill() { ShowListRows(list_, model_.rows(), model_.selected()); }

    void copySelected() {
        // Takes the list's selection again before copying, in case the current selection was set
        // by fill() and never raised a list event.
        model_.select(list_->GetSelection());
        model_.copySelected(ui_, announcer_);
    }

    void clearAll() {
        // The model calls this callback to confirm; only a Yes answer counts as consent, so No or
        // closing the box leaves the history and the list as they are.
        const bool cleared =
            model_.clear([this](const std::string& text, const std::string& caption) {
                return ui_.showMessage(text, caption, MessageIcon::kQuestion,
                                       MessageButtons::kYesNo) == MessageAnswer::kYes;
            });
        if (cleared) fill();
    }

    // Ctrl+C is taken on the key-down, so the list never sees it as a character.
    void onKey(wxKeyEvent& event) {
        // Only Ctrl alone counts, because GetModifiers must equal wxMOD_CONTROL exactly;
        // Ctrl+Shift+C or Ctrl+C elsewhere in the dialog is skipped on to normal handling.
        if (FindFocus() == list_ && event.GetModifiers() == wxMOD_CONTROL &&
            event.GetKeyCode() == 'C') {
            copySelected();
            return;
        }
        event.Skip();
    }

    UiPort& ui_;
    Announcer& announcer_;
    SongHistoryModel model_;
    wxListBox* list_ = nullptr;
};

}  // namespace

// The dialog lives on the stack, so ShowModal blocks until it closes and the dialog and its model
// are gone when this returns.
void ShowSongHistoryDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer) {
    SongHistoryDialog dialog(parent, db, ui, announcer);
    dialog.ShowModal();
}

}  // namespace corvellum
