/*
 * Builds one modeless YouTube dialog and passes every search, Load More, download, play and
 * selection action to a YouTubeDialogFlow. The flow fills the list back through the
 * YouTubeResultsView methods showRows, appendRows and setLoadMoreEnabled. The flow, its
 * BackgroundTasks and the search state sit in one static record that is created lazily and kept
 * after each dialog is destroyed. g_open points at the live dialog so that a second
 * ShowYouTubeDialog raises it instead of building another. ShutdownYouTubeDialogTasks blocks later
 * opens, destroys the dialog and stops the tasks.
 */
#include "ui/youtube_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>

#include "common/background_tasks.h"
#include "i18n/translate.h"
#include "settings/network_hosts.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"
#include "youtube/youtube_cache.h"
#include "youtube/youtube_dialog_flow.h"
#include "youtube/ytdlp.h"

namespace corvellum {

namespace {

// Lives for the run: the results and a running download outlast the dialog.
struct YouTubeDialogState {
    // Its service addresses and API key are rewritten on each show, before a dialog is built.
    YouTubeSearchState search;
    // Made once, from the first show's dispatcher; later shows reuse it even when their hooks name
    // another dispatcher.
    std::unique_ptr<BackgroundTasks> tasks;
    // Built on first show after tasks, because its services are given *tasks.
    std::unique_ptr<YouTubeDialogFlow> flow;
    // Set at exit and never cleared; once set, ShowYouTubeDialog returns without opening anything.
    bool shutDown = false;
};

// A function-local static, so the record is constructed on the first call and not before.
YouTubeDialogState& State() {
    static YouTubeDialogState state;
    return state;
}

class YouTubeDialog;
// Set by the constructor and cleared by the destructor only while it still points at that same
// dialog.
YouTubeDialog* g_open = nullptr;

// The view half of the flow: it renders rows and button state, and the constructor wires each
// control to a flow call.
class YouTubeDialog : public wxDialog, public YouTubeResultsView {
  public:
    YouTubeDialog(wxWindow* parent, YouTubeDialogFlow& flow)
        : wxDialog(parent, wxID_ANY, WxTr("YouTube"), wxDefaultPosition, wxSize(700, 560),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "youtube"),
          flow_(flow) {
        auto* searchLabel = new wxStaticText(this, wxID_ANY, WxTr("&Search or paste URL:"));
        search_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize);
        search_->SetMaxLength(511);
        auto* searchButton = new wxButton(this, wxID_ANY, WxTr("Searc&h"));
        auto* resultsLabel = new wxStaticText(this, wxID_ANY, WxTr("&Results:"));
        results_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxLB_SINGLE | wxLB_NEEDED_SB);
        loadMore_ = new wxButton(this, wxID_ANY, WxTr("&Load More"));
        auto* download = new wxButton(this, wxID_ANY, WxTr("&Download"));
        auto* close = new wxButton(this, wxID_CANCEL, WxTr("Close"));

        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(search_, 1, wxALIGN_CENTER_VERTICAL);
        top->Add(searchButton, 0, wxLEFT, 5);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(loadMore_, 0, wxRIGHT, 6);
        buttons->Add(download, 0);
        buttons->AddStretchSpacer(1);
        buttons->Add(close, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(searchLabel, 0, wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(resultsLabel, 0, wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(results_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(buttons, 0, wxEXPAND | wxALL, 7);
        SetSizer(column);
        SetMinSize(wxSize(400, 300));
        // Together with the char hook below, Escape reaches Close, and closing destroys the dialog
        // rather than hiding it.
        SetEscapeId(wxID_CANCEL);
        NameControls(this);

        // A char hook sees keys before the focused control does, so Enter and Escape are decided
        // here first.
        Bind(wxEVT_CHAR_HOOK, &YouTubeDialog::onKey, this);
        // Closing always destroys the dialog, so the destructor detaches it from the flow and a
        // later show builds a fresh one.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
        close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
        searchButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { submit(); });
        loadMore_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { flow_.loadMore(); });
        // GetSelection gives wxNOT_FOUND (-1) when no row is selected, and that value goes to the
        // flow unchanged.
        download->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent&) { flow_.download(results_->GetSelection()); });
        // wxGTK turns Enter in a list into a double click; the key handler takes Enter first,
        // so this is the mouse.
        results_->Bind(wxEVT_LISTBOX_DCLICK,
                       [this](wxCommandEvent&) { flow_.play(results_->GetSelection()); });
        results_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
            flow_.selectionMoved(results_->GetSelection(), static_cast<int>(results_->GetCount()));
            // Skip lets the list box finish its own handling of the selection change.
            event.Skip();
        });

        g_open = this;
        // attach hands over this view, whose methods use results_ and loadMore_, so it comes after
        // every control exists.
        flow_.attach(this);
        search_->SetFocus();
    }

    ~YouTubeDialog() override {
        // Detaching first means the flow holds no pointer to a view that is being torn down.
        flow_.detach();
        if (g_open == this) g_open = nullptr;
    }

    void showRows(const std::vector<std::string>& rows) override { SetListRows(results_, rows); }

    // Keeps the current selection. With row 3 selected and 10 rows appended, if Append moved the
    // selection, index 3 is set again.
    void appendRows(const std::vector<std::string>& rows) override {
        const int selected = results_->GetSelection();
        wxArrayString items;
        for (const std::string& row : rows) items.Add(Wx(row));
        results_->Append(items);
        // The user stays on the row they reached; the new rows follow it.
        if (selected != wxNOT_FOUND && results_->GetSelection() != selected) {
            results_->SetSelection(selected);
        }
    }

    void setLoadMoreEnabled(bool enabled) override { loadMore_->Enable(enabled); }

  private:
    void submit() { flow_.submit(Utf8(search_->GetValue())); }

    // Escape closes the dialog. Enter submits in the search field and plays in the list. Any other
    // key, a modified key, or Enter elsewhere (a button, say) is skipped on to normal handling.
    void onKey(wxKeyEvent& event) {
        const int code = event.GetKeyCode();
        const bool plain = !event.HasAnyModifiers();
        if (code == WXK_ESCAPE && plain) {
            Close();
            return;
        }
        if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && plain) {
            wxWindow* focus = wxWindow::FindFocus();
            if (focus == search_) return submit();
            if (focus == results_) return flow_.play(results_->GetSelection());
        }
        event.Skip();
    }

    // The flow lives in the static state, so it outlives this dialog.
    YouTubeDialogFlow& flow_;
    wxTextCtrl* search_ = nullptr;
    wxListBox* results_ = nullptr;
    wxButton* loadMore_ = nullptr;
};

}  // namespace

// The order matters: an open dialog is raised before any check, and the yt-dlp check comes before
// the shutdown flag. Tasks and flow are created before the addresses are validated, so they exist
// even when the dialog is refused.
void ShowYouTubeDialog(wxWindow* parent, const YouTubeDialogHooks& hooks) {
    if (g_open) {
        g_open->Show();
        g_open->Raise();
        return;
    }
    // Playback and downloads need yt-dlp even when searches could use the API.
    if (!IsYtdlpAvailable()) {
        wxMessageBox(WxTr("The YouTube extractor was not found. Please reinstall Corvellum."),
                     WxTr("YouTube"), wxOK | wxICON_WARNING, parent);
        return;
    }
    YouTubeDialogState& state = State();
    if (state.shutDown) return;
    if (!state.tasks) state.tasks = std::make_unique<BackgroundTasks>(&hooks.dispatcher);
    if (!state.flow) {
        // announcer and play are taken from the first call only. The lambda calls
        // YouTubeDownloadFolder each time it is invoked, so the folder is not fixed here.
        state.flow = std::make_unique<YouTubeDialogFlow>(
            state.search, YouTubeDialogServices{hooks.announcer, *state.tasks, hooks.play,
                                                [] { return YouTubeDownloadFolder(); }});
    }
    // The addresses are read from the current settings on every show, so a changed setting applies
    // the next time the dialog opens. An empty result stops the open with an announcement.
    state.search.apiBase = ServiceBaseUrl(hooks.settings.network, WebService::YouTubeApi);
    state.search.webBase = ServiceBaseUrl(hooks.settings.network, WebService::YouTubeWeb);
    if (state.search.apiBase.empty() || state.search.webBase.empty()) {
        hooks.announcer.announce(Translate(kInvalidServiceAddressText), true);
        return;
    }
    state.search.apiKey = hooks.settings.youTube.apiKey;
    // Not deleted here; the close handler's Destroy frees it.
    auto* dialog = new YouTubeDialog(parent, *state.flow);
    dialog->Show();
}

void ShutdownYouTubeDialogTasks() {
    YouTubeDialogState& state = State();
    // The flag is set first, so nothing can be reopened while the dialog and the tasks are shut
    // down.
    state.shutDown = true;
    if (g_open) g_open->Destroy();
    if (state.tasks) state.tasks->shutDown();
}

}  // namespace corvellum
