/*
 * Runs the Podcasts dialog, a two-page notebook with subscriptions and their episodes on one page
 * and iTunes search, OPML and add-by-URL on the other, together with the free functions the player
 * calls about podcast episodes. Everything kept between openings lives in one function-local
 * PodcastsState. Network work goes through runFetch, which runs on a BackgroundTasks worker and
 * applies its result on the window thread only while a dialog is open (g_open) and the request is
 * still the newest of its kind. Playing episodes records their chapter documents, which
 * LoadQueuedEpisodeChapters later fetches for the playing entry. After ShutdownPodcastTasks, no
 * new background work starts.
 */
#include "ui/podcasts_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "common/background_tasks.h"
#include "i18n/translate.h"
#include "podcasts/chapters.h"
#include "podcasts/download_jobs.h"
#include "podcasts/download_manager.h"
#include "podcasts/feed.h"
#include "podcasts/feed_credentials.h"
#include "podcasts/feed_text.h"
#include "podcasts/itunes_search.h"
#include "podcasts/opml.h"
#include "podcasts/opml_import.h"
#include "podcasts/podcast_rows.h"
#include "settings/network_hosts.h"
#include "settings/secret_store.h"
#include "storage/database_podcasts.h"
#include "storage/database_positions.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"

namespace corvellum {

namespace {

using Kind = RequestGenerations::Kind;

// What the dialog keeps for the run: it survives closing and reopening the dialog.
// A chapters document is small: one that takes longer than this is given up.
constexpr std::chrono::seconds kChaptersFetchTime{30};

// The row vectors mirror their list boxes index for index: subscriptions[i] is row i of the
// subscriptions list, and the same holds for episodes and results. Each lookup by selected row
// relies on this.
struct PodcastsState {
    std::vector<PodcastSubscription> subscriptions;
    std::vector<Episode> episodes;
    std::vector<PodcastSearchResult> results;
    // The id of the subscription whose episodes were last requested, or -1 when none has been
    // requested since the dialog opened. planFor passes the feed name to the download jobs only
    // when this is 0 or more.
    std::int32_t currentPodcast = -1;
    std::string currentPodcastName;
    // The subscription last loaded, selected again when the dialog reopens.
    std::int32_t lastUsedPodcast = -1;
    // Stamped as the origin of every download job. After a permanent redirect it holds the new
    // address.
    std::string episodesFeedUrl;  // the feed the episodes were read from
    // Holds one generation counter for each Kind. begin starts a new request, isCurrent tells
    // whether a request is still the newest, and invalidateAll makes every pending one stale.
    RequestGenerations requests;
    // Filled by playRows from the queued episodes and read by LoadQueuedEpisodeChapters for the
    // entry that is playing.
    EpisodeChapterLinks chapterLinks;
    // Raised by each chapters fetch. A result whose generation no longer matches is dropped.
    std::uint64_t chapterGeneration = 0;
    CancelFlag chapterCancel;  // of the chapters fetch running now, if any
    // Created on first use by Tasks().
    std::unique_ptr<BackgroundTasks> tasks;
    // Once true it stays true for the run, and Tasks() then returns null.
    bool shutDown = false;
    // The latest progress of each running download, for the status said on request.
    std::map<int, DownloadProgress> downloads;
    // Makes sure the download handlers are installed only once, however often Downloads() is
    // called.
    bool watchingDownloads = false;
    // Episode URLs of the feeds loaded in this run: the player keeps their positions.
    std::set<std::string, std::less<>> episodeUrls;
};

// A function-local static: it is built on the first call and shared by the dialog, its workers'
// apply steps and the free functions below.
PodcastsState& State() {
    static PodcastsState state;
    return state;
}

// Returns the shared download manager. On the first call it also installs the handlers that keep
// State().downloads up to date: each progress report overwrites the entry under its id, and each
// finished download erases it. The handlers reach State() and capture no dialog, so they keep
// working while the dialog is closed.
DownloadManager& Downloads(Dispatcher& dispatcher, Announcer& announcer) {
    PodcastsState& state = State();
    DownloadManager& manager = downloadManager(dispatcher, announcer);
    if (!state.watchingDownloads) {
        state.watchingDownloads = true;
        manager.setProgressHandler(
            [](const DownloadProgress& progress) { State().downloads[progress.id] = progress; });
        manager.setFinishedHandler(
            [](const DownloadOutcome& outcome) { State().downloads.erase(outcome.id); });
    }
    return manager;
}

// The logins of password-protected feeds, for the whole run; workers use it, as a secret store
// call may wait for the keyring to be unlocked.
FeedCredentials& Logins() {
    static FeedCredentials logins(DefaultSecretStore());
    return logins;
}

// Returns null once the program has shut the podcast work down. The dispatcher given on the first
// call is the one the task runner keeps; later dispatchers are not used.
BackgroundTasks* Tasks(Dispatcher& dispatcher) {
    PodcastsState& state = State();
    if (state.shutDown) return nullptr;
    if (!state.tasks) state.tasks = std::make_unique<BackgroundTasks>(&dispatcher);
    return state.tasks.get();
}

// The read-only viewer of a failure report: Enter or Escape closes it, its text is selected.
void ShowTextViewer(wxWindow* parent, const char* caption, const std::string& text) {
    // A local modal dialog: it is destroyed when ShowModal returns.
    wxDialog viewer(parent, wxID_ANY, WxTr(caption), wxDefaultPosition, wxSize(520, 360),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "text_viewer");
    auto* edit = new wxTextCtrl(&viewer, wxID_ANY, Wx(text), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY);
    SetAccessibleName(edit, WxTr("Details"));
    auto* close = new wxButton(&viewer, wxID_CANCEL, WxTr("Close"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(edit, 1, wxEXPAND | wxALL, 7);
    column->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 7);
    viewer.SetSizer(column);
    viewer.SetEscapeId(wxID_CANCEL);
    NameControls(&viewer);
    // The hook sees keys before the multiline edit does, so Enter closes the viewer instead of
    // reaching the text. Every other key passes on through Skip.
    viewer.Bind(wxEVT_CHAR_HOOK, [&viewer](wxKeyEvent& event) {
        const int code = event.GetKeyCode();
        if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE) {
            viewer.EndModal(wxID_CANCEL);
            return;
        }
        event.Skip();
    });
    edit->SetFocus();
    edit->SelectAll();
    viewer.ShowModal();
}

// The Add Podcast box: the feed URL, and a user name and password for the first fetch only.
class AddPodcastDialog : public wxDialog {
  public:
    // Fields are created top to bottom in tab order: the URL, its sample address, the user name,
    // the password and a login hint.
    explicit AddPodcastDialog(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, WxTr("Add Podcast"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE, "add_podcast") {
        auto* column = new wxBoxSizer(wxVERTICAL);
        // Adds a label above a 380-pixel-wide edit capped at max characters, and returns the edit:
        // 511 for the URL, 127 for each login field.
        auto field = [&](const char* label, long style, unsigned long max) {
            column->Add(new wxStaticText(this, wxID_ANY, WxTr(label)), 0, wxLEFT | wxRIGHT | wxTOP,
                        7);
            auto* edit =
                new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(380, -1), style);
            edit->SetMaxLength(max);
            column->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);
            return edit;
        };
        url_ = field("Feed &URL:", 0, 511);
        // A sample address, shown untranslated.
        column->Add(new wxStaticText(this, wxID_ANY, "https://example.com/podcast/feed.xml"), 0,
                    wxLEFT | wxRIGHT, 7);
        user_ = field("User&name:", 0, 127);
        password_ = field("&Password:", wxTE_PASSWORD, 127);
        auto* loginHint = new wxStaticText(
            this, wxID_ANY, WxTr("(Leave blank if feed doesn't require authentication)"));
        column->Add(loginHint, 0, wxALL, 7);
        auto* buttons = new wxStdDialogButtonSizer();
        auto* ok = new wxButton(this, wxID_OK, WxTr("OK"));
        buttons->AddButton(ok);
        buttons->AddButton(new wxButton(this, wxID_CANCEL, WxTr("Cancel")));
        buttons->Realize();
        column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 7);
        SetSizerAndFit(column);
        ok->SetDefault();
        NameControls(this);
        DescribeWith(user_, loginHint);
        DescribeWith(password_, loginHint);
        // Whitespace is trimmed from both ends. An empty URL shows a warning and leaves the box
        // open. Otherwise the trimmed text is written back with ChangeValue, so url() returns it
        // trimmed once ShowModal has returned.
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxString url = url_->GetValue();
            url.Trim(true).Trim(false);
            if (url.empty()) {
                wxMessageBox(WxTr("Please enter a feed URL."), WxTr("Add Podcast"),
                             wxOK | wxICON_WARNING, this);
                return;
            }
            url_->ChangeValue(url);
            EndModal(wxID_OK);
        });
        url_->SetFocus();
    }

    // These read the controls, so they work only while the box object exists, as in addByUrl after
    // ShowModal.
    std::string url() const { return Utf8(url_->GetValue()); }
    std::string userName() const { return Utf8(user_->GetValue()); }
    std::string password() const { return Utf8(password_->GetValue()); }

  private:
    wxTextCtrl* url_ = nullptr;
    wxTextCtrl* user_ = nullptr;
    wxTextCtrl* password_ = nullptr;
};

class PodcastsDialog;
// The Podcasts dialog now on screen, or null. It is set at the end of the constructor and cleared
// by the destructor. Worker results and import progress are applied only when it is set.
PodcastsDialog* g_open = nullptr;

class PodcastsDialog : public wxDialog {
  public:
    // Each opening clears the per-open state (episodes, results, current podcast). Subscriptions,
    // lastUsedPodcast, downloads, chapter links and episode URLs carry over from earlier openings.
    PodcastsDialog(wxWindow* parent, PodcastsServices services)
        : wxDialog(parent, wxID_ANY, WxTr("Podcasts"), wxDefaultPosition, wxSize(760, 520),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "podcasts"),
          s_(std::move(services)) {
        tabs_ = new wxNotebook(this, wxID_ANY);
        buildSubscriptionsPage();
        buildSearchPage();
        auto* close = new wxButton(this, wxID_CANCEL, WxTr("Close"));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(tabs_, 1, wxEXPAND | wxALL, 7);
        column->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 7);
        SetSizer(column);
        SetMinSize(wxSize(400, 250));
        SetEscapeId(wxID_CANCEL);
        NameControls(this);
        Bind(wxEVT_CHAR_HOOK, &PodcastsDialog::onKey, this);
        // A page change puts the focus on the page's first field, where its keys work.
        tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
            // Page 0 is Subscriptions and page 1 is Search, in the order they were built.
            wxWindow* first = event.GetSelection() == 0 ? static_cast<wxWindow*>(subscriptions_)
                                                        : static_cast<wxWindow*>(searchEdit_);
            // Deferred, so the notebook finishes changing the page before the focus moves.
            CallAfter([first] { first->SetFocus(); });
            event.Skip();
        });

        PodcastsState& state = State();
        state.episodes.clear();
        state.results.clear();
        state.currentPodcast = -1;
        state.currentPodcastName.clear();
        // Enter on the list must load something at once: the last used feed, else the first.
        loadSubscriptions(0);
        for (std::size_t i = 0; i < state.subscriptions.size(); ++i) {
            if (state.subscriptions[i].id == state.lastUsedPodcast)
                SelectListRow(subscriptions_, static_cast<int>(i));
        }
        // GTK tells the screen reader about the row only once the list is on screen.
        CallAfter([this] { SelectListRow(subscriptions_, subscriptions_->GetSelection()); });
        // Set only now, so no result can be applied to a half-built dialog.
        g_open = this;
        subscriptions_->SetFocus();
    }

    ~PodcastsDialog() override {
        // Results still on their way belong to a dialog that is gone.
        State().requests.invalidateAll();
        // Cleared only when g_open still points to this dialog.
        if (g_open == this) g_open = nullptr;
    }

  private:
    wxPanel* newPage(const char* title) {
        auto* page = new wxPanel(tabs_);
        tabs_->AddPage(page, WxTr(title));
        return page;
    }

    void buildSubscriptionsPage() {
        wxPanel* page = newPage("Subscriptions");
        auto* subsLabel = new wxStaticText(page, wxID_ANY, WxTr("&Subscriptions:"));
        // Subscriptions allow one selected row. Episodes allow several (wxLB_EXTENDED), which
        // playRows and downloadSelected use.
        subscriptions_ = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(200, -1), 0,
                                       nullptr, wxLB_SINGLE | wxLB_NEEDED_SB);
        auto* episodesLabel = new wxStaticText(page, wxID_ANY, WxTr("&Episodes:"));
        episodes_ = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxLB_EXTENDED | wxLB_NEEDED_SB);
        description_ = new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                      wxTE_MULTILINE | wxTE_READONLY);
        SetAccessibleName(description_, WxTr("Description"));
        auto* hint = new wxStaticText(
            page, wxID_ANY,
            WxTr("Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close"));
        auto* download = new wxButton(page, wxID_ANY, WxTr("&Download"));
        auto* downloadAll = new wxButton(page, wxID_ANY, WxTr("Download &All"));
        auto* exportOpml = new wxButton(page, wxID_ANY, WxTr("E&xport OPML..."));
        auto* refresh = new wxButton(page, wxID_ANY, WxTr("&Refresh"));

        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(subsLabel, 0, wxBOTTOM, 3);
        left->Add(subscriptions_, 1, wxEXPAND);
        auto* right = new wxBoxSizer(wxVERTICAL);
        right->Add(episodesLabel, 0, wxBOTTOM, 3);
        // Episodes take 55 parts and the description 45 parts of the right column's height.
        right->Add(episodes_, 55, wxEXPAND);
        right->Add(description_, 45, wxEXPAND | wxTOP, 4);
        auto* lists = new wxBoxSizer(wxHORIZONTAL);
        lists->Add(left, 1, wxEXPAND | wxRIGHT, 8);
        lists->Add(right, 2, wxEXPAND);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(hint, 1, wxALIGN_CENTER_VERTICAL);
        for (wxButton* button : {download, downloadAll, exportOpml, refresh}) {
            buttons->Add(button, 0, wxLEFT, 4);
        }
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(lists, 1, wxEXPAND | wxALL, 7);
        column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
        page->SetSizer(column);

        // A double click, or Enter as wxGTK delivers it, loads the feed and moves the focus to the
        // episodes once they arrive.
        subscriptions_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { loadEpisodes(true); });
        // wxGTK turns Enter in a list into a double click before any key handler sees it; the
        // button still held tells a real double click (the caret episode alone) from Enter.
        episodes_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
            if (!wxGetMouseState().LeftIsDown()) return playRows(selectedRows());
            const int caret = ListCaretRow(episodes_);
            if (caret >= 0) playRows({caret});
        });
        // Selection changes, key releases and mouse releases all call followCaret, which redraws
        // only when the caret row has changed.
        episodes_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
            followCaret();
            event.Skip();
        });
        episodes_->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
            followCaret();
            event.Skip();
        });
        episodes_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            // Deferred until the list has handled the release.
            CallAfter([this] { followCaret(); });
            event.Skip();
        });
        download->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { downloadSelected(); });
        // this-> is needed because the local buttons named downloadAll and exportOpml hide the
        // member functions.
        downloadAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->downloadAll(); });
        exportOpml->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->exportOpml(); });
        refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { loadEpisodes(false); });
    }

    void buildSearchPage() {
        wxPanel* page = newPage("Search");
        auto* searchLabel = new wxStaticText(page, wxID_ANY, WxTr("Search i&Tunes:"));
        searchEdit_ = new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize);
        searchEdit_->SetMaxLength(255);
        auto* search = new wxButton(page, wxID_ANY, WxTr("&Search"));
        results_ = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxLB_SINGLE | wxLB_NEEDED_SB);
        SetAccessibleName(results_, WxTr("Results"));
        auto* hint = new wxStaticText(page, wxID_ANY, WxTr("Enter = preview, Escape = close"));
        searchHint_ = hint;
        auto* subscribe = new wxButton(page, wxID_ANY, WxTr("S&ubscribe"));
        auto* importOpml = new wxButton(page, wxID_ANY, WxTr("&Import OPML..."));
        auto* addUrl = new wxButton(page, wxID_ANY, WxTr("&Add URL..."));

        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(searchLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        top->Add(searchEdit_, 1, wxALIGN_CENTER_VERTICAL);
        top->Add(search, 0, wxLEFT, 5);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(hint, 1, wxALIGN_CENTER_VERTICAL);
        for (wxButton* button : {subscribe, importOpml, addUrl}) buttons->Add(button, 0, wxLEFT, 4);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(top, 0, wxEXPAND | wxALL, 7);
        column->Add(results_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
        column->Add(buttons, 0, wxEXPAND | wxALL, 7);
        page->SetSizer(column);

        search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { runSearch(); });
        results_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
            // As with the episodes, a held mouse button means a real double click, which
            // subscribes. Enter, which wxGTK turns into a double click, previews.
            wxGetMouseState().LeftIsDown() ? subscribeToResult() : preview();
        });
        subscribe->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { subscribeToResult(); });
        importOpml->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->importOpml(); });
        addUrl->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addByUrl(); });
    }

    // The string overload announces text as it is. The const char* overload translates it first,
    // so literals passed to say are translation keys.
    void say(const std::string& text) { s_.announcer.announce(text, true); }
    void say(const char* key) { s_.announcer.announce(Translate(key), true); }

    // Runs work on a worker; apply runs on the window's thread only while this dialog is open
    // and the request is still the newest of its kind.
    // The limits carry the task's cancel flag, so closing the program aborts a transfer.
    void runFetch(Kind kind,
                  std::function<std::function<void(PodcastsDialog&)>(const HttpLimits&)> work) {
        // Does nothing after shutdown. The generation is taken on the window thread before the
        // worker starts, so a newer request of the same kind supersedes older ones at once. For
        // example, a search begun as generation 4 and a second one as 5: when 4's result arrives
        // later it fails isCurrent and is dropped. The apply step is given *g_open, never this, so
        // it cannot reach a closed dialog.
        BackgroundTasks* tasks = Tasks(s_.dispatcher);
        if (!tasks) return;
        const std::uint64_t generation = State().requests.begin(kind);
        tasks->run([kind, generation, work = std::move(work)](const CancelFlag& cancel) {
            HttpLimits limits;
            limits.cancel = cancel.get();
            std::function<void(PodcastsDialog&)> apply = work(limits);
            BackgroundTasks::Result result;
            result.apply = [kind, generation, apply = std::move(apply)] {
                if (g_open && State().requests.isCurrent(kind, generation)) apply(*g_open);
            };
            return result;
        });
    }

    // Checks run in order: Escape, F5, page switching and Ctrl+D work from any control, then keys
    // that depend on the focused control. A handled key returns without Skip, so the control never
    // sees it.
    void onKey(wxKeyEvent& event) {
        wxWindow* focus = wxWindow::FindFocus();
        const int code = event.GetKeyCode();
        const bool enter = code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
        const bool plain = !event.HasAnyModifiers();
        if (code == WXK_ESCAPE && plain) {
            EndModal(wxID_CANCEL);
            return;
        }
        if (code == WXK_F5 && plain) {
            // F5 refreshes the selected subscription from anywhere and leaves the focus where it
            // is.
            loadEpisodes(false);
            return;
        }
        // Ctrl+Page Up / Page Down and Ctrl+Tab turn the page from any control; a list would
        // take the first two for itself.
        const int mods = event.GetModifiers();
        // Plain Ctrl and Ctrl+Shift both count. With two pages, either direction simply switches
        // to the other page.
        if ((mods == wxMOD_CONTROL || mods == (wxMOD_CONTROL | wxMOD_SHIFT)) &&
            (code == WXK_PAGEUP || code == WXK_PAGEDOWN || code == WXK_TAB)) {
            tabs_->SetSelection(tabs_->GetSelection() == 0 ? 1 : 0);
            return;
        }
        // Ctrl+D says how the downloads are going.
        if ((code == 'D' || code == 'd') && event.GetModifiers() == wxMOD_CONTROL) {
            // This may be the first use of the manager, in which case it also installs the
            // progress handlers.
            DownloadManager& manager = Downloads(s_.dispatcher, s_.announcer);
            say(DownloadStatusText(State().downloads, manager.pendingCount()));
            return;
        }
        if (focus == subscriptions_) {
            if (enter && plain) return loadEpisodes(true);
            if ((code == WXK_DELETE || code == WXK_NUMPAD_DELETE) && plain) return unsubscribe();
            // Ctrl+Up moves the selected subscription up one row, Ctrl+Down moves it down.
            if ((code == WXK_UP || code == WXK_DOWN) && event.GetModifiers() == wxMOD_CONTROL) {
                return moveSubscription(code == WXK_UP ? -1 : 1);
            }
        } else if (focus == episodes_) {
            if (enter && plain) return playRows(selectedRows());
            // Ctrl+Space selects or deselects the caret row without touching the other selected
            // rows.
            if (code == WXK_SPACE && event.GetModifiers() == wxMOD_CONTROL) {
                return toggleCaretRow();
            }
        } else if (focus == searchEdit_ && enter && plain) {
            return runSearch();
        } else if (focus == results_ && enter && plain) {
            return preview();
        }
        event.Skip();
    }

    // Subscriptions.

    void loadSubscriptions(int select) {
        // Re-reads the list from the database, so the state and the rows stay index-aligned after
        // any change.
        PodcastsState& state = State();
        state.subscriptions = ListPodcasts(s_.db);
        std::vector<std::string> rows;
        for (const PodcastSubscription& podcast : state.subscriptions) rows.push_back(podcast.name);
        SetListRows(subscriptions_, rows);
        SelectListRow(subscriptions_, select);
    }

    // Returns a pointer into State().subscriptions that is valid only until the next
    // loadSubscriptions replaces the vector. Returns null when no row is selected or the row is
    // out of range.
    const PodcastSubscription* selectedSubscription() const {
        const int row = subscriptions_->GetSelection();
        const auto& list = State().subscriptions;
        if (row < 0 || row >= static_cast<int>(list.size())) return nullptr;
        return &list[static_cast<std::size_t>(row)];
    }

    void unsubscribe() {
        const PodcastSubscription* podcast = selectedSubscription();
        if (!podcast) return;
        const wxString question =
            WxTr("Unsubscribe from \"") + Wx(podcast->name) + wxString::FromUTF8("\"?");
        if (wxMessageBox(question, WxTr("Unsubscribe"), wxYES_NO | wxICON_QUESTION, this) !=
            wxYES) {
            return;
        }
        // Copied by value for the worker, which runs after the pointer's vector has been reloaded.
        const std::string feedUrl = podcast->feedUrl;
        const bool removed = DeletePodcast(s_.db, podcast->id);
        if (removed) {
            // The stored login is forgotten only when the database row was removed, and on a
            // worker because a secret store call may wait for the keyring.
            if (BackgroundTasks* tasks = Tasks(s_.dispatcher)) {
                tasks->run([feedUrl](const CancelFlag&) {
                    Logins().forget(feedUrl);
                    return BackgroundTasks::Result{};
                });
            }
        }
        // Reloaded whether or not the delete worked.
        loadSubscriptions(-1);
        say(removed ? "Unsubscribed" : "Failed to unsubscribe");
    }

    // Swaps the two rows in memory, saves the new order, reloads with the moved row selected, and
    // says where it landed. For example, with A, B, C and B selected, step -1 gives B, A, C with
    // row 0 selected and no name above it. With C selected, step +1 gives to = 3, which equals the
    // size, so nothing happens.
    void moveSubscription(int step) {
        auto& list = State().subscriptions;
        const int from = subscriptions_->GetSelection();
        const int to = from + step;
        if (from < 0 || to < 0 || to >= static_cast<int>(list.size())) return;
        std::swap(list[static_cast<std::size_t>(from)], list[static_cast<std::size_t>(to)]);
        SavePodcastOrder(s_.db, list);
        const std::string name = list[static_cast<std::size_t>(to)].name;
        loadSubscriptions(to);
        const auto& reloaded = State().subscriptions;
        // Checked against the reloaded list, whose length comes from the database rather than from
        // the swapped vector.
        const std::string* above = to > 0 && to - 1 < static_cast<int>(reloaded.size())
                                       ? &reloaded[static_cast<std::size_t>(to - 1)].name
                                       : nullptr;
        say(MoveText(name, above));
    }

    // Episodes.

    void loadEpisodes(bool focusEpisodes) {
        // The old episodes and description are cleared at once, so rows of the previous feed
        // cannot be played or downloaded while the new one loads.
        const PodcastSubscription* podcast = selectedSubscription();
        if (!podcast) return;
        PodcastsState& state = State();
        state.currentPodcast = podcast->id;
        state.lastUsedPodcast = podcast->id;
        state.currentPodcastName = podcast->name;
        state.episodes.clear();
        episodes_->Clear();
        description_->Clear();
        lastDescribed_ = -1;
        say("Loading episodes...");
        const std::string url = podcast->feedUrl;
        const std::int32_t id = podcast->id;
        // Refresh leaves the focus where it is; Enter moves it to the episodes once they came.
        runFetch(RequestGenerations::kEpisodes, [url, id, focusEpisodes](const HttpLimits& limits) {
            // Held in a shared_ptr because the apply lambda is const when called and must be
            // copyable as a std::function. Moving out through the pointer hands the vector over
            // without copying it.
            auto episodes = std::make_shared<std::vector<Episode>>();
            std::string title;
            FetchDiagnostics diagnostics;
            // The stored login is looked up on the worker. When none is stored, empty credentials
            // are used.
            const FeedLogin login = Logins().recall(url).value_or(FeedLogin{});
            const bool ok = FetchFeed(url, title, *episodes, login.userName, login.password,
                                      &diagnostics, limits);
            return std::function<void(PodcastsDialog&)>([=](PodcastsDialog& dialog) {
                dialog.showEpisodes(ok, std::move(*episodes), url, diagnostics, id, focusEpisodes);
            });
        });
    }

    void showEpisodes(bool ok, std::vector<Episode> episodes, const std::string& url,
                      const FetchDiagnostics& diagnostics, std::int32_t id, bool focusEpisodes) {
        // A failed fetch leaves the list empty, says so, and opens the report in the text viewer.
        if (!ok) {
            say("Failed to load episodes");
            ShowTextViewer(this, "Podcast Load Failed", FeedReport(url, diagnostics));
            return;
        }
        // Marked updated only when the feed really was read.
        TouchPodcast(s_.db, id);
        PodcastsState& state = State();
        // A feed that moved for good is kept under its new address, so subscribing to that one
        // later finds it subscribed already.
        if (!diagnostics.movedTo.empty() && MovePodcastFeed(s_.db, id, diagnostics.movedTo)) {
            if (const auto login = Logins().recall(url)) {
                Logins().remember(diagnostics.movedTo, *login);
            }
            for (PodcastSubscription& podcast : state.subscriptions) {
                if (podcast.id == id) podcast.feedUrl = diagnostics.movedTo;
            }
        }
        state.episodes = std::move(episodes);
        state.episodesFeedUrl = diagnostics.movedTo.empty() ? url : diagnostics.movedTo;
        std::vector<std::string> rows;
        rows.reserve(state.episodes.size());
        for (const Episode& episode : state.episodes) {
            // Each enclosure URL loaded in this run is added, and none is ever removed, so
            // IsPodcastEpisode answers for every feed loaded during the run.
            state.episodeUrls.insert(episode.enclosureUrl);
            // Each row shows the position the player saved for that episode, if there is one.
            rows.push_back(EpisodeRow(episode, LoadPosition(s_.db, episode.enclosureUrl)));
        }
        SetListRows(episodes_, rows);
        if (!state.episodes.empty()) {
            SelectListRow(episodes_, 0);
            lastDescribed_ = -1;
            showDescription(0);
        }
        if (focusEpisodes) episodes_->SetFocus();
        say(FillNumbers("%d episodes", {static_cast<int>(state.episodes.size())}));
    }

    // Records the row even when it is out of range and the box is cleared, so followCaret does not
    // repeat the same clear. Valid rows show the description as plain text, scrolled to the top.
    void showDescription(int row) {
        const auto& episodes = State().episodes;
        lastDescribed_ = row;
        if (row < 0 || row >= static_cast<int>(episodes.size())) {
            description_->Clear();
            return;
        }
        description_->ChangeValue(
            Wx(HtmlToText(episodes[static_cast<std::size_t>(row)].description)));
        description_->SetInsertionPoint(0);
        description_->ShowPosition(0);
    }

    // Runs on every key release, so it skips the redraw unless the caret has moved to another row.
    void followCaret() {
        const int caret = ListCaretRow(episodes_);
        if (caret != lastDescribed_) showDescription(caret);
    }

    void toggleCaretRow() {
        // Nothing happens while there is no caret row (-1).
        const int caret = ListCaretRow(episodes_);
        if (caret < 0) return;
        if (episodes_->IsSelected(caret)) {
            episodes_->Deselect(caret);
        } else {
            episodes_->SetSelection(caret, true);
        }
    }

    // Sorted ascending, so playing and downloading follow list order, whatever order the rows were
    // selected in.
    std::vector<int> selectedRows() const {
        wxArrayInt rows;
        episodes_->GetSelections(rows);
        std::vector<int> sorted(rows.begin(), rows.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    // BuildEpisodeQueue may drop rows, and an empty queue does nothing. The chapter documents are
    // recorded before play so a chapters lookup for the first entry can find them. The count is
    // taken before the URLs are moved out; two or more give the plural message.
    void playRows(const std::vector<int>& rows) {
        if (rows.empty()) return;
        PodcastsState& state = State();
        EpisodeQueue queue = BuildEpisodeQueue(state.episodes, rows);
        if (queue.urls.empty()) return;
        state.chapterLinks.add(queue.chapterDocuments);
        const int count = static_cast<int>(queue.urls.size());
        if (s_.play) s_.play(std::move(queue.urls));
        say(count >= 2 ? FillNumbers("Playing %d episodes", {count}) : Translate("Playing"));
    }

    // Downloads.

    bool downloadsFolderSet() {
        // Downloads need a folder; without one, the user is told where to set it.
        if (!s_.settings.downloads.path.empty()) return true;
        say("Please set a downloads folder in Options");
        return false;
    }

    // The manager's busy paths are passed to BuildDownloadJobs along with the folder and the feed
    // name. Every job is then stamped with the feed the episodes came from.
    DownloadPlan planFor(const std::vector<Episode>& chosen) {
        PodcastsState& state = State();
        DownloadManager& manager = Downloads(s_.dispatcher, s_.announcer);
        const std::string* name = state.currentPodcast >= 0 ? &state.currentPodcastName : nullptr;
        DownloadPlan plan =
            BuildDownloadJobs(chosen, s_.settings.downloads.path,
                              s_.settings.downloads.organizeByFeed, name, manager.busyPaths());
        for (DownloadJob& job : plan.jobs) job.origin = state.episodesFeedUrl;
        return plan;
    }

    void sayDownloading(const DownloadPlan& plan) {
        const int jobs = static_cast<int>(plan.jobs.size());
        say(plan.skipped > 0
                ? FillNumbers("Downloading %d episodes, %d skipped", {jobs, plan.skipped})
                : FillNumbers("Downloading %d episodes", {jobs}));
    }

    void downloadSelected() {
        const std::vector<int> rows = selectedRows();
        if (rows.empty()) return say("No episode selected");
        if (!downloadsFolderSet()) return;
        std::vector<Episode> chosen;
        for (int row : rows) {
            // Guards against selected rows beyond the loaded episodes.
            if (row < static_cast<int>(State().episodes.size())) {
                chosen.push_back(State().episodes[static_cast<std::size_t>(row)]);
            }
        }
        const DownloadPlan plan = planFor(chosen);
        DownloadManager& manager = Downloads(s_.dispatcher, s_.announcer);
        // An empty plan with nothing skipped means nothing was chosen. With some skipped, every
        // chosen episode was already downloaded.
        if (plan.jobs.empty()) {
            return say(plan.skipped == 0 ? "No episodes to download"
                                         : "All selected episodes already downloaded");
        }
        // A single job goes through enqueueOne and a short message. Several go through enqueueMany
        // and the counted message.
        if (plan.jobs.size() == 1) {
            const DownloadJob& job = plan.jobs.front();
            manager.enqueueOne(job.url, job.path, job.title, job.origin);
            return say("Downloading");
        }
        manager.enqueueMany(plan.jobs);
        sayDownloading(plan);
    }

    void downloadAll() {
        if (State().episodes.empty()) return say("No episodes loaded");
        if (!downloadsFolderSet()) return;
        BackgroundTasks* tasks = Tasks(s_.dispatcher);
        if (!tasks) return;
        // Names are made and looked for on the disk on a worker: a feed may have 100,000
        // episodes. The manager takes the jobs there too; only the words come back here.
        PodcastsState& state = State();
        DownloadManager* manager = &Downloads(s_.dispatcher, s_.announcer);
        // The worker gets a copy of the episode list, the settings and the feed name by value,
        // because it runs after this function returns and the window thread may clear
        // State().episodes meanwhile.
        auto episodes = std::make_shared<const std::vector<Episode>>(state.episodes);
        const std::filesystem::path folder = s_.settings.downloads.path;
        const bool byFeed = s_.settings.downloads.organizeByFeed;
        const std::optional<std::string> name =
            state.currentPodcast >= 0 ? std::optional<std::string>(state.currentPodcastName)
                                      : std::nullopt;
        Announcer* announcer = &s_.announcer;
        tasks->run([manager, episodes, folder, byFeed, name, announcer](const CancelFlag&) {
            DownloadPlan plan = BuildDownloadJobs(*episodes, folder, byFeed,
                                                  name ? &*name : nullptr, manager->busyPaths());
            // enqueueMany reports how many jobs it took, and the ones it refused count as skipped.
            // For example, with 10 jobs, 2 already skipped and 8 taken: skipped = 2 + 10 - 8 = 4.
            const int jobs = plan.jobs.empty() ? 0 : manager->enqueueMany(plan.jobs);
            const int skipped = plan.skipped + static_cast<int>(plan.jobs.size()) - jobs;
            BackgroundTasks::Result result;
            // Announced through the announcer rather than the dialog, so the outcome is said even
            // if the dialog has closed.
            result.apply = [announcer, jobs, skipped] {
                if (jobs == 0)
                    return announcer->announce(Translate("No episodes to download"), true);
                announcer->announce(skipped > 0 ? FillNumbers("Downloading %d episodes, %d skipped",
                                                              {jobs, skipped})
                                                : FillNumbers("Downloading %d episodes", {jobs}),
                                    true);
            };
            return result;
        });
    }

    // Search, preview, subscribing and adding by URL.

    void runSearch() {
        // An empty term does nothing, and an empty iTunes service address is reported without
        // searching. The old results are cleared before the fetch so they cannot be previewed
        // meanwhile.
        const std::string term = Utf8(searchEdit_->GetValue());
        if (term.empty()) return;
        if (ServiceBaseUrl(s_.settings.network, WebService::ITunes).empty()) {
            return say(kInvalidServiceAddressText);
        }
        say("Searching");
        results_->Clear();
        State().results.clear();
        const NetworkSection network = s_.settings.network;
        runFetch(RequestGenerations::kSearch, [network, term](const HttpLimits&) {
            auto results = std::make_shared<std::vector<PodcastSearchResult>>();
            SearchITunes(network, term, *results);
            return std::function<void(PodcastsDialog&)>(
                [results](PodcastsDialog& dialog) { dialog.showResults(std::move(*results)); });
        });
    }

    // With no results, the list stays empty (runSearch cleared it). Otherwise each row reads "name
    // - artist", or just the name when there is no artist, and row 0 is selected.
    void showResults(std::vector<PodcastSearchResult> results) {
        State().results = std::move(results);
        if (State().results.empty()) return say("No results");
        std::vector<std::string> rows;
        for (const PodcastSearchResult& result : State().results) {
            rows.push_back(result.artist.empty() ? result.name
                                                 : result.name + " - " + result.artist);
        }
        ShowListRows(results_, rows, 0);
        say(rows.size() == 1 ? Translate("1 result")
                             : FillNumbers("%d results", {static_cast<int>(rows.size())}));
    }

    void preview() {
        // The selected row indexes State().results, which showResults filled in the same order.
        const int row = results_->GetSelection();
        if (row < 0 || row >= static_cast<int>(State().results.size())) return;
        say("Loading preview");
        const std::string url = State().results[static_cast<std::size_t>(row)].feedUrl;
        runFetch(RequestGenerations::kPreview, [url](const HttpLimits& limits) {
            std::vector<Episode> episodes;
            std::string title;
            // Fetched with no login and no diagnostics; a failure simply yields no episodes.
            FetchFeed(url, title, episodes, {}, {}, nullptr, limits);
            std::string first;
            // The first episode with an enclosure URL is played; episodes without one are passed
            // over.
            for (const Episode& episode : episodes) {
                if (!episode.enclosureUrl.empty()) {
                    first = episode.enclosureUrl;
                    break;
                }
            }
            return std::function<void(PodcastsDialog&)>([first](PodcastsDialog& dialog) {
                if (first.empty()) return dialog.say("No episodes found");
                // Recorded so the player keeps the previewed episode's position as well.
                State().episodeUrls.insert(first);
                if (dialog.s_.play) dialog.s_.play({first});
                dialog.say("Playing");
            });
        });
    }

    void subscribeToResult() {
        const int row = results_->GetSelection();
        if (row < 0 || row >= static_cast<int>(State().results.size())) {
            return say("Select a podcast first");
        }
        // Copied so that loadSubscriptions cannot affect it. AddPodcast returns an id below 1 for
        // a duplicate or a failure.
        const PodcastSearchResult result = State().results[static_cast<std::size_t>(row)];
        if (AddPodcast(s_.db, result.name, result.feedUrl, "") < 1) {
            return say("Already subscribed or failed");
        }
        loadSubscriptions(-1);
        say("Subscribed");
    }

    void addByUrl() {
        AddPodcastDialog box(this);
        if (box.ShowModal() != wxID_OK) return;
        // Credentials typed into the address serve the fetch too, but never reach the database.
        FeedAddress address = SplitFeedCredentials(box.url());
        if (!box.userName().empty() || !box.password().empty()) {
            address.userName = box.userName();
            address.password = box.password();
        }
        say("Fetching feed");
        runFetch(RequestGenerations::kAddFeed, [address](const HttpLimits& limits) {
            std::vector<Episode> episodes;
            std::string title;
            FetchDiagnostics diagnostics;
            const bool ok = FetchFeed(address.url, title, episodes, address.userName,
                                      address.password, &diagnostics, limits);
            // A feed that moved for good is subscribed under its new address.
            const std::string url = diagnostics.movedTo.empty() ? address.url : diagnostics.movedTo;
            // Kept for the later loads of the feed: the database has only the address.
            if (ok) Logins().remember(url, {address.userName, address.password});
            return std::function<void(PodcastsDialog&)>(
                [=](PodcastsDialog& dialog) { dialog.finishAdd(ok, title, url, diagnostics); });
        });
    }

    void finishAdd(bool ok, std::string title, const std::string& url,
                   const FetchDiagnostics& diagnostics) {
        if (!ok) {
            say("Failed to fetch feed");
            ShowTextViewer(this, "Podcast Fetch Failed", FeedReport(url, diagnostics));
            return;
        }
        // A feed with no title is added under the translated "Unknown Podcast".
        if (title.empty()) title = Translate("Unknown Podcast");
        const std::int32_t id = AddPodcast(s_.db, title, url, "");
        if (id < 1) return say("Already subscribed or failed");
        loadSubscriptions(-1);
        // The new subscription is selected, so Enter on the list loads it at once.
        const auto& list = State().subscriptions;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The new row is found by id because the reload may sort it anywhere in the list.
            if (list[i].id == id) SelectListRow(subscriptions_, static_cast<int>(i));
        }
        say("Podcast added");
    }

    // OPML.

    void exportOpml() {
        if (State().subscriptions.empty()) return say("No subscriptions to export");
        wxFileDialog picker(
            this, WxTr("Export OPML"), "", "podcasts.opml",
            WxTr("OPML Files (*.opml)") + "|*.opml|" + WxTr("All Files (*.*)") + "|*.*",
            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (picker.ShowModal() != wxID_OK) return;
        std::string path = Utf8(picker.GetPath());
        // A name without an extension gets ".opml", so "feeds" becomes "feeds.opml", while
        // "feeds.txt" is kept as it is.
        if (std::filesystem::path(path).extension().empty()) path += ".opml";
        if (!WriteOpmlFile(path, State().subscriptions)) return say("Failed to create file");
        say(FillNumbers("Exported %d subscriptions",
                        {static_cast<int>(State().subscriptions.size())}));
    }

    void importOpml() {
        wxFileDialog picker(
            this, WxTr("Import OPML"), "", "",
            WxTr("OPML Files (*.opml;*.xml)") + "|*.opml;*.xml|" + WxTr("All Files (*.*)") + "|*.*",
            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (picker.ShowModal() != wxID_OK) return;
        const std::string path = Utf8(picker.GetPath());
        const std::string unknown = Translate("Unknown Podcast");
        // Only the database file path goes to the worker, which opens its own connection through
        // ImportFeedOutlines.
        const std::filesystem::path database = s_.db.file();
        Dispatcher* dispatcher = &s_.dispatcher;
        say("Importing feeds");
        // Everything happens on the worker: reading the file, fetching the titles of untitled
        // feeds, and writing the subscriptions through a connection of its own. The window only
        // shows how far it got, and says the outcome once.
        runFetch(RequestGenerations::kImport, [path, unknown, database,
                                               dispatcher](const HttpLimits& limits) {
            const std::vector<FeedOutline> feeds = ReadOpmlFile(path);
            OpmlImportOutcome outcome;
            if (!feeds.empty()) {
                outcome = ImportFeedOutlines(database, feeds, Logins(), unknown, limits,
                                             [dispatcher](std::size_t done, std::size_t total) {
                                                 dispatcher->post([done, total] {
                                                     if (g_open)
                                                         g_open->showImportProgress(done, total);
                                                 });
                                             });
            }
            // An empty outline list, whatever the reason, is reported as "No feeds found in file".
            const bool none = feeds.empty();
            return std::function<void(PodcastsDialog&)>(
                [none, outcome](PodcastsDialog& dialog) { dialog.finishImport(none, outcome); });
        });
    }

    void showImportProgress(std::size_t done, std::size_t total) {
        // Progress is shown in the Search page's hint label. finishImport puts back the same text
        // that buildSearchPage set.
        searchHint_->SetLabel(Wx(FillNumbers("Importing feeds: %d of %d",
                                             {static_cast<int>(done), static_cast<int>(total)})));
    }

    void finishImport(bool none, const OpmlImportOutcome& outcome) {
        searchHint_->SetLabel(WxTr("Enter = preview, Escape = close"));
        if (none) return say("No feeds found in file");
        loadSubscriptions(-1);
        const int imported = outcome.imported;
        const int skipped = outcome.skipped;
        // The skipped count is said only when it is not zero.
        say(skipped == 0 ? FillNumbers("Imported %d feeds", {imported})
                         : FillNumbers("Imported %d feeds, %d skipped", {imported, skipped}));
    }

    // The dialog's own copy of the services, moved in by the constructor.
    PodcastsServices s_;
    wxNotebook* tabs_ = nullptr;
    wxListBox* subscriptions_ = nullptr;
    wxListBox* episodes_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* searchEdit_ = nullptr;
    wxListBox* results_ = nullptr;
    wxStaticText* searchHint_ = nullptr;
    // The episode row whose description is shown, or -1.
    int lastDescribed_ = -1;
};

}  // namespace

// The dialog lives on the stack, so g_open is cleared as soon as ShowModal returns.
void ShowPodcastsDialog(wxWindow* parent, PodcastsServices services) {
    PodcastsDialog dialog(parent, std::move(services));
    dialog.ShowModal();
}

// Requires a current playlist entry, a dispatcher and a chapters document recorded for that entry;
// without any of these nothing happens.
void LoadQueuedEpisodeChapters(PlayerContext& ctx) {
    if (!ctx.playlist.hasCurrent() || ctx.dispatcher == nullptr) return;
    PodcastsState& state = State();
    const std::string entry = ctx.playlist.current();
    const std::string document = state.chapterLinks.documentFor(entry);
    if (document.empty()) return;
    BackgroundTasks* tasks = Tasks(*ctx.dispatcher);
    if (!tasks) return;
    // For example, entry A starts and takes generation 1, then B takes 2. When A's chapters
    // arrive, 1 does not equal 2 and they are dropped.
    const std::uint64_t generation = ++state.chapterGeneration;
    // The player's open counter, so chapters of an earlier opening of the same entry are not
    // applied to a later one.
    const std::uint64_t open = ctx.state.openGeneration;
    // A newer entry's chapters supersede these; closing cancels them too (shutDown).
    if (state.chapterCancel) state.chapterCancel->store(true);
    state.chapterCancel = std::make_shared<std::atomic<bool>>(false);
    tasks->run(
        [&ctx, entry, document, generation, open](const CancelFlag& cancel) {
            auto chapters = std::make_shared<std::vector<Chapter>>();
            HttpLimits limits;
            limits.cancel = cancel.get();
            // The chapters request is limited to 30 seconds in total.
            limits.totalTimeout = kChaptersFetchTime;
            LoadChapters(document, *chapters, limits);
            BackgroundTasks::Result result;
            result.apply = [&ctx, entry, generation, open, chapters] {
                // Only while the same open of the same entry still plays.
                if (generation != State().chapterGeneration || open != ctx.state.openGeneration ||
                    !ctx.playlist.hasCurrent() || ctx.playlist.current() != entry ||
                    chapters->empty()) {
                    return;
                }
                ctx.state.chapters = std::move(*chapters);
            };
            return result;
        },
        state.chapterCancel);
}

bool IsPodcastEpisode(std::string_view entry) {
    // The std::less<> comparator lets find take the string_view directly without building a
    // std::string.
    const auto& urls = State().episodeUrls;
    return urls.find(entry) != urls.end();
}

// Order matters: shutDown blocks new tasks first, invalidateAll drops results still in flight, and
// only then are the running tasks shut down.
void ShutdownPodcastTasks() {
    PodcastsState& state = State();
    state.shutDown = true;
    state.requests.invalidateAll();
    if (state.tasks) state.tasks->shutDown();
}

}  // namespace corvellum
