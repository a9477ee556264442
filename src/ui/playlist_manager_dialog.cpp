#include "ui/playlist_manager_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <optional>

#include "i18n/translate.h"
#include "playlist/file_uri.h"
#include "playlist/paste_entries.h"
#include "playlist/playlist_manager.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "ui/translate_ui.h"

namespace corvellum {

namespace {

class PlaylistManagerDialog;
// The open dialog, so that a newly started entry can be shown in it.
PlaylistManagerDialog* g_open = nullptr;

class PlaylistManagerDialog : public wxDialog {
  public:
    PlaylistManagerDialog(wxWindow* parent, PlaylistManagerServices services)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Playlist Manager"), wxDefaultPosition,
                   wxSize(520, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                   wxString::FromUTF8("playlist_manager")),
          services_(std::move(services)),
          model_(services_.playlist) {
        list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxLB_EXTENDED | wxLB_NEEDED_SB);
        auto* save = new wxButton(this, wxID_ANY, wxString::FromUTF8("&Save..."));
        auto* help = new wxStaticText(this, wxID_ANY, Wx(PlaylistManagerKeyHelp()));
        auto* close = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("Close"));

        // The list fills the dialog with 7-pixel margins; Save and the key summary sit below.
        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        bottom->Add(save, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        bottom->Add(help, 1, wxALIGN_CENTER_VERTICAL);
        bottom->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(list_, 1, wxEXPAND | wxALL, 7);
        column->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
        SetSizer(column);
        SetMinSize(wxSize(350, 200));

        TranslateDialog(this);
        // The list has no label of its own: it is the playlist.
        SetAccessibleName(list_, WxTr("Playlist"));
        NameControls(this);
        SetEscapeId(wxID_CANCEL);

        save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            SavePlaylistAsM3u(services_.playlist, services_.ui, services_.announcer);
            list_->SetFocus();
        });
        list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { playAndClose(); });
        // The dialog sees keys before the list, so Enter and Escape never reach the default
        // button handling and Alt+arrows are ours before GTK's.
        Bind(wxEVT_CHAR_HOOK, &PlaylistManagerDialog::onKey, this);

        fill();
        list_->SetFocus();
        g_open = this;
    }

    ~PlaylistManagerDialog() override {
        if (g_open == this) g_open = nullptr;
    }

    void entryStarted() {
        readSelection();
        model_.followCurrent(services_.settings.playback.playlistFollow);
        showSelection();
    }

  private:
    void fill() {
        SetListRows(list_, model_.rows());
        showSelection();
    }

    // The model works on what the list shows: read it before every change.
    void readSelection() {
        wxArrayInt selections;
        list_->GetSelections(selections);
        std::vector<int> rows(selections.begin(), selections.end());
        model_.setSelection(std::move(rows), ListCaretRow(list_));
    }

    void showSelection() {
        const std::vector<int>& rows = model_.selectedRows();
        const int caret = model_.caretRow();
        if (caret >= 0) {
            SetListCaretRow(list_, caret);
        } else {
            list_->SetSelection(wxNOT_FOUND);
        }
        for (int row : rows) list_->SetSelection(row, true);
        if (caret >= 0) list_->EnsureVisible(caret);
    }

    void playAndClose() {
        readSelection();
        const std::optional<int> row = model_.rowToPlay();
        if (!row) return;
        if (services_.playEntry) services_.playEntry(*row);
        EndModal(wxID_OK);
    }

    void say(const std::string& text) { services_.announcer.announce(text, true); }

    bool paste() {
        const std::string uriList = UriListFromPaths(services_.ui.clipboardFiles());
        std::vector<std::string> entries = PasteEntries(uriList, "");
        // The text of copied files is their list again: read it only when needed.
        if (entries.empty()) entries = PasteEntries("", services_.ui.clipboardText().value_or(""));
        const std::optional<std::string> said = model_.paste(entries);
        if (!said) return false;
        fill();
        say(*said);
        return true;
    }

    bool move(bool down) {
        if (!(down ? model_.moveDown() : model_.moveUp())) return false;
        fill();
        // The rows are rebuilt, so say where the moved row now stands.
        const std::vector<std::string> rows = model_.rows();
        const int caret = model_.caretRow();
        if (caret >= 0 && caret < static_cast<int>(rows.size())) say(rows[caret]);
        return true;
    }

    void onKey(wxKeyEvent& event) {
        // Escape closes the dialog from any control.
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            EndModal(wxID_CANCEL);
            return;
        }
        if (FindFocus() != list_) {
            event.Skip();
            return;
        }
        const int key = event.GetKeyCode();
        const bool alt = event.GetModifiers() == wxMOD_ALT;
        const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
        readSelection();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
            playAndClose();
        } else if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && !event.HasAnyModifiers()) {
            if (std::optional<std::string> said = model_.deleteSelected()) {
                fill();
                say(*said);
            }
        } else if (ctrl && key == 'A') {
            model_.selectAll();
            showSelection();
        } else if (ctrl && key == 'V') {
            paste();
        } else if (alt && (key == WXK_UP || key == WXK_NUMPAD_UP)) {
            if (!move(false)) event.Skip();
        } else if (alt && (key == WXK_DOWN || key == WXK_NUMPAD_DOWN)) {
            if (!move(true)) event.Skip();
        } else {
            event.Skip();
        }
    }

    PlaylistManagerServices services_;
    PlaylistManagerModel model_;
    wxListBox* list_ = nullptr;
};

}  // namespace

void ShowPlaylistManagerDialog(wxWindow* parent, PlaylistManagerServices services) {
    PlaylistManagerDialog dialog(parent, std::move(services));
    dialog.ShowModal();
}

void NotifyPlaylistManagerEntryStarted() {
    // Posted, as the entry may have started from inside the dialog's own handlers.
    if (!g_open) return;
    g_open->CallAfter([] {
        if (g_open) g_open->entryStarted();
    });
}

}  // namespace corvellum
