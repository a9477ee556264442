/*
 * Runs the Internet Radio dialog, a notebook with a Favorites page of stations stored in the
 * database and a Search page that queries one of three station directories. Favorites are re-read
 * into list_ after every change, and the list box rows follow list_ index by index; found_ follows
 * the results list the same way. Searches, stream resolution and the country list run through
 * RadioJobs, whose callbacks feed the dialog's controls. A char hook maps keys on the focused list
 * to play, edit, remove, move and copy, and switches pages from anywhere. StationDialog serves
 * both adding and editing a station.
 */
#include "ui/radio_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/utf.h"
#include "i18n/translate.h"
#include "radio/radio_favorites.h"
#include "radio/radio_jobs.h"
#include "radio/station_search.h"
#include "radio/stream_resolve.h"
#include "settings/network_hosts.h"
#include "storage/database_radio.h"
#include "ui/control_names.h"
#include "ui/dialog_helpers.h"

namespace corvellum {
namespace {

// First entry of the country choice, meaning no country filter; startSearch compares the selection
// against it. It is appended untranslated.
constexpr const char* kAnyCountry = "(Any)";
constexpr int kSearchTextMaxUnits = 255;

// The country list is fetched once per run; only the window's thread touches it.
struct CountryCache {
    // Becomes true only when a fetch delivers, so every dialog opened before that starts a fetch
    // of its own.
    bool loaded = false;
    std::vector<std::string> names;
};
// Function-local static: built on first call and shared by every dialog for the rest of the run.
CountryCache& Countries() {
    static CountryCache cache;
    return cache;
}

// Only the first "%d" of the translated text is replaced, and text without one comes back
// unchanged. For example, ("Found %d stations", 12) gives "Found 12 stations".
std::string FormatCount(const char* key, std::size_t count) {
    std::string text = Translate(key);
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

// Add Radio Station / Edit Station.
class StationDialog : public wxDialog {
  public:
    // title serves twice: translated as the window title, and kept raw in caption_ for the warning
    // boxes. The name field takes the focus with its text selected, so typing replaces the
    // prefilled name.
    StationDialog(wxWindow* parent, const char* title, const std::string& name,
                  const std::string& url)
        : wxDialog(parent, wxID_ANY, WxTr(title), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "radio_station"),
          caption_(title) {
        auto* nameLabel = new wxStaticText(this, wxID_ANY, WxTr("Station &name:"));
        name_ = new wxTextCtrl(this, 861, Wx(name), wxDefaultPosition, wxSize(360, -1));
        auto* urlLabel = new wxStaticText(this, wxID_ANY, WxTr("Stream &URL:"));
        url_ = new wxTextCtrl(this, 862, Wx(url), wxDefaultPosition, wxSize(360, -1));
        auto* hint = new wxStaticText(this, wxID_ANY, "http://example.com:8000/stream.mp3");
        auto* ok = new wxButton(this, wxID_OK, WxTr("OK"));
        auto* cancel = new wxButton(this, wxID_CANCEL, WxTr("Cancel"));
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        buttons->Add(ok, 0, wxRIGHT, 7);
        buttons->Add(cancel, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (wxWindow* w :
             std::initializer_list<wxWindow*>{nameLabel, name_, urlLabel, url_, hint}) {
            column->Add(w, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
        }
        column->Add(buttons, 0, wxEXPAND | wxALL, 7);
        SetSizerAndFit(column);
        NameControls(this);
        SetEscapeId(wxID_CANCEL);
        ok->SetDefault();
        // The handler does not Skip, so the dialog's stock OK handling never runs; only onOk ends
        // the dialog.
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });
        name_->SetFocus();
        name_->SelectAll();
    }

    // Called on OK with the trimmed texts; true closes the dialog.
    std::function<bool(const std::string& name, const std::string& url)> accept;
    // Edit Station: an empty name or url closes the dialog without a word.
    bool emptyChangesNothing = false;

  private:
    // Checks the input in this order: an emptied field in edit mode closes silently, any other
    // problem shows a warning and keeps the dialog open, and valid input goes to accept.
    void onOk() {
        std::string name = Utf8(name_->GetValue());
        std::string url = Utf8(url_->GetValue());
        const StationInputProblem problem = CheckStationInput(name, url);
        if (emptyChangesNothing && (problem == StationInputProblem::kEmptyName ||
                                    problem == StationInputProblem::kEmptyUrl)) {
            EndModal(wxID_CANCEL);  // editing to nothing leaves the favorite as it was
            return;
        }
        if (const char* message = StationInputMessage(problem)) {
            wxMessageBox(WxTr(message), WxTr(caption_), wxOK | wxICON_WARNING, this);
            // Name problems send the focus back to the name field; every other problem sends it to
            // the URL field.
            wxTextCtrl* field = (problem == StationInputProblem::kEmptyName ||
                                 problem == StationInputProblem::kNameTooLong)
                                    ? name_
                                    : url_;
            field->SetFocus();
            return;
        }
        // With no accept set, valid input closes with OK. When accept returns false the dialog
        // stays open so the user can correct the input and try again.
        if (!accept || accept(name, url)) EndModal(wxID_OK);
    }

    // Holds the untranslated title pointer as passed in; both callers pass string literals.
    const char* caption_;
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* url_ = nullptr;
};

// Runs the Add Radio Station dialog; the stored station's id, or 0.
std::int32_t RunAddStation(wxWindow* parent, Database& db, const std::string& url) {
    StationDialog dialog(parent, "Add Radio Station", "", url);
    std::int32_t added = 0;
    // A failed store keeps the dialog open with an error box parented to it, so the user can retry
    // or cancel.
    dialog.accept = [&dialog, &db, &added](const std::string& name, const std::string& stationUrl) {
        added = AddRadioFavorite(db, name, stationUrl);
        if (added > 0) return true;
        wxMessageBox(WxTr("Failed to add station."), WxTr("Add Station"), wxOK | wxICON_ERROR,
                     &dialog);
        return false;
    };
    // Cancel returns 0 even after a failed attempt has left added at zero or below.
    return dialog.ShowModal() == wxID_OK ? std::max(added, 0) : 0;
}

class RadioDialog : public wxDialog {
  public:
    // services_ keeps a reference to the caller's RadioServices, so that object must outlive the
    // dialog. jobs_ gets the dispatcher and the host settings for its fetches.
    RadioDialog(wxWindow* parent, const RadioServices& services)
        : wxDialog(parent, wxID_ANY, WxTr("Internet Radio"), wxDefaultPosition, wxSize(620, 480),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "radio"),
          services_(services),
          jobs_(&services.dispatcher, services.hosts) {
        tabs_ = new wxNotebook(this, 851);
        buildFavoritesPage();
        buildSearchPage();
        auto* close = new wxButton(this, wxID_CANCEL, WxTr("Close"));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(tabs_, 1, wxEXPAND | wxALL, 7);
        column->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 7);
        SetSizer(column);
        SetMinSize(wxSize(300, 200));
        NameControls(this);
        SetEscapeId(wxID_CANCEL);

        Bind(wxEVT_CHAR_HOOK, &RadioDialog::onKey, this);
        // The notebook still gets the event, and CallAfter moves the focus only after the page
        // change has finished.
        tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
            e.Skip();
            applySourceVisibility();
            // Ctrl+Page Down from inside a page leaves the focus on a hidden control; the page's
            // main control takes it. Arrowing along the tab strip keeps the focus there.
            CallAfter([this] {
                if (FindFocus() == tabs_) return;
                // Page 1 is the Search page, added second in buildSearchPage.
                if (tabs_->GetSelection() == 1) {
                    query_->SetFocus();
                } else {
                    favorites_->SetFocus();
                }
            });
        });

        // Shows the cached names at once (only "(Any)" before the first fetch), then refills when
        // a fetch delivers; the refill keeps the user's choice when it is still listed.
        fillCountries();
        if (!Countries().loaded) {
            jobs_.loadCountries([this](std::vector<std::string> names) {
                Countries().loaded = true;
                Countries().names = std::move(names);
                fillCountries();
            });
        }
        // Index 0 selects the first favorite, or nothing when there are none.
        reloadFavorites(0);
        applySourceVisibility();
        favorites_->SetFocus();
    }

    ~RadioDialog() override {
        // No fetch outlives the dialog, and none reports to it.
        jobs_.shutDown();
    }

  private:
    void buildFavoritesPage() {
        auto* page = new wxPanel(tabs_);
        favorites_ = new wxListBox(page, 852, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxLB_SINGLE | wxLB_NEEDED_SB);
        SetAccessibleName(favorites_, WxTr("Favorites"));
        auto* hint =
            new wxStaticText(page, wxID_ANY, WxTr("Enter = play, Delete = remove, Escape = close"));
        auto* add = new wxButton(page, 853, WxTr("&Add..."));
        auto* importButton = new wxButton(page, 854, WxTr("&Import..."));
        auto* exportButton = new wxButton(page, 863, WxTr("&Export..."));
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        buttons->Add(add, 0, wxRIGHT, 4);
        buttons->Add(importButton, 0, wxRIGHT, 4);
        buttons->Add(exportButton, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(favorites_, 1, wxEXPAND | wxALL, 7);
        column->Add(hint, 0, wxLEFT | wxRIGHT, 7);
        column->Add(buttons, 0, wxEXPAND | wxALL, 7);
        page->SetSizer(column);
        tabs_->AddPage(page, WxTr("Favorites"), true);

        add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addByHand(); });
        importButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { importFile(); });
        exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { exportFile(); });
        favorites_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { playFavorite(); });
    }

    void buildSearchPage() {
        searchPage_ = new wxPanel(tabs_);
        auto* sourceLabel = new wxStaticText(searchPage_, wxID_ANY, WxTr("S&ource:"));
        source_ = new wxChoice(searchPage_, 859);
        // startSearch turns the selected index straight into a RadioSource, so this order decides
        // which source each entry stands for.
        for (const char* name : {"RadioBrowser", "TuneIn", "iHeartRadio"}) source_->Append(name);
        source_->SetSelection(0);
        // wxTE_PROCESS_ENTER sends Enter to wxEVT_TEXT_ENTER, which starts a search, instead of
        // letting the dialog act on it.
        query_ = new wxTextCtrl(searchPage_, 855, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
        query_->SetMaxLength(kSearchTextMaxUnits);
        SetAccessibleName(query_, WxTr("Search"));
        auto* search = new wxButton(searchPage_, 856, WxTr("&Search"));
        countryLabel_ = new wxStaticText(searchPage_, 865, WxTr("Co&untry:"));
        country_ = new wxChoice(searchPage_, 864);
        auto* stationsLabel = new wxStaticText(searchPage_, 866, WxTr("S&tations:"));
        results_ = new wxListBox(searchPage_, 857, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxLB_SINGLE | wxLB_NEEDED_SB);
        auto* hint = new wxStaticText(searchPage_, wxID_ANY, WxTr("Enter = play, Escape = close"));
        auto* addFavorite = new wxButton(searchPage_, 858, WxTr("Add to &Favorites"));

        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(sourceLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        top->Add(source_, 0, wxRIGHT, 7);
        top->Add(query_, 1, wxRIGHT, 4);
        top->Add(search, 0);
        countryRow_ = new wxBoxSizer(wxHORIZONTAL);
        countryRow_->Add(countryLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        countryRow_->Add(country_, 1);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(top, 0, wxEXPAND | wxALL, 7);
        column->Add(countryRow_, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);
        column->Add(stationsLabel, 0, wxLEFT | wxRIGHT | wxTOP, 7);
        column->Add(results_, 1, wxEXPAND | wxALL, 7);
        column->Add(hint, 0, wxLEFT | wxRIGHT, 7);
        column->Add(addFavorite, 0, wxALIGN_RIGHT | wxALL, 7);
        searchPage_->SetSizer(column);
        tabs_->AddPage(searchPage_, WxTr("Search"), false);

        search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { startSearch(); });
        query_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { startSearch(); });
        source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { applySourceVisibility(); });
        results_->Bind(wxEVT_LISTBOX_DCLICK,
                       [this](wxCommandEvent&) { withStreamUrl(UrlUse::kPlay); });
        addFavorite->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addResultToFavorites(); });
    }

    // The country filter belongs to Radio Browser alone.
    void applySourceVisibility() {
        // Index 0 is RadioBrowser. Layout after Show lets the sizer give the hidden row's space to
        // the results.
        const bool show = source_->GetSelection() == 0;
        countryLabel_->Show(show);
        country_->Show(show);
        searchPage_->Layout();
    }

    void fillCountries() {
        // The selected text is kept across the refill. If it is empty or no longer in the list,
        // the choice falls back to "(Any)".
        const wxString kept = country_->GetStringSelection();
        country_->Clear();
        country_->Append(kAnyCountry);
        for (const std::string& name : Countries().names) country_->Append(Wx(name));
        if (kept.empty() || !country_->SetStringSelection(kept)) country_->SetSelection(0);
    }

    // ---- Favorites

    void reloadFavorites(int select) {
        // list_ is replaced wholesale, and rows keep its order so row i is list_[i]. select is
        // clamped: 5 with three favorites selects row 2, and -1 (no selection) selects row 0.
        list_ = ListRadioFavorites(services_.db);
        std::vector<std::string> rows;
        for (const RadioFavorite& f : list_) rows.push_back(f.name);
        SetListRows(favorites_, rows);
        if (list_.empty()) {
            SelectListRow(favorites_, -1);
        } else {
            SelectListRow(favorites_, std::clamp(select, 0, static_cast<int>(list_.size()) - 1));
        }
    }

    // Returns a pointer into list_, which stays valid only until the next reloadFavorites replaces
    // the vector.
    const RadioFavorite* selectedFavorite() const {
        const int i = favorites_->GetSelection();
        if (i < 0 || i >= static_cast<int>(list_.size())) return nullptr;
        return &list_[static_cast<std::size_t>(i)];
    }

    void playFavorite() {
        if (const RadioFavorite* f = selectedFavorite()) services_.play(f->url, f->name);
    }

    void removeFavorite() {
        const RadioFavorite* f = selectedFavorite();
        if (!f) return;
        // The row is read before deleting so the cursor stays at the same position. Removing row 4
        // of 5 leaves four rows, and the clamp selects row 3.
        const int index = favorites_->GetSelection();
        if (!DeleteRadioFavorite(services_.db, f->id)) return;
        services_.announcer.announce(Translate("Station removed"), true);
        reloadFavorites(index);
    }

    void moveFavorite(int delta) {
        // MoveRadioFavorite gets the current list and selection and returns whether it moved, the
        // new index and the text to speak. The reload comes first so the list already shows the
        // new order when it is spoken.
        const RadioMove move =
            MoveRadioFavorite(services_.db, list_, favorites_->GetSelection(), delta);
        if (!move.moved) return;
        reloadFavorites(move.index);
        services_.announcer.announce(move.announcement, true);
    }

    void copyFavorite() {
        const RadioFavorite* f = selectedFavorite();
        if (!f) return;
        // "URL copied" is spoken only when the clipboard accepted the text.
        if (services_.ui.setClipboardText(f->url))
            services_.announcer.announce(Translate("URL copied"), true);
    }

    void editFavorite() {
        const RadioFavorite* f = selectedFavorite();
        if (!f) return;
        // The copy keeps the id and texts independent of list_, which reloadFavorites replaces.
        const RadioFavorite favorite = *f;
        const int index = favorites_->GetSelection();
        StationDialog dialog(this, "Edit Station", favorite.name, favorite.url);
        dialog.emptyChangesNothing = true;
        bool updated = false;
        // Always returns true, so the dialog closes even when the update fails; updated records
        // the result.
        dialog.accept = [&](const std::string& name, const std::string& url) {
            updated = UpdateRadioFavorite(services_.db, favorite.id, name, url);
            return true;
        };
        // Cancel, an emptied field (which ends the dialog with wxID_CANCEL) and a failed update
        // all return without a word.
        if (dialog.ShowModal() != wxID_OK || !updated) return;
        services_.announcer.announce(Translate("Station updated"), true);
        reloadFavorites(index);
    }

    void addByHand() {
        std::string prefill;
        // The Add dialog is prefilled with the playing item only when it is a stream address;
        // otherwise the URL field starts empty.
        if (const auto item = services_.currentItem(); item && IsStreamAddress(*item))
            prefill = *item;
        const std::int32_t added = RunAddStation(this, services_.db, prefill);
        if (added <= 0) return;
        reloadFavorites(0);
        // Finds the new id among the reloaded rows. If it is missing, row 0 stays selected.
        for (std::size_t i = 0; i < list_.size(); ++i) {
            if (list_[i].id == added) SelectListRow(favorites_, static_cast<int>(i));
        }
        // The user goes on with the station just added (it is the last row).
        favorites_->SetFocus();
        services_.announcer.announce(Translate("Station added"), true);
    }

    void importFile() {
        FilePickRequest request;
        request.filters = {{Translate("Playlist Files"), "*.m3u;*.m3u8;*.pls"},
                           {Translate("M3U Playlists"), "*.m3u;*.m3u8"},
                           {Translate("PLS Playlists"), "*.pls"},
                           {Translate("All Files (*.*)"), "*"}};
        // Only the first picked file is read.
        const std::vector<std::string> files = services_.ui.pickOpenFiles(request);
        if (files.empty()) return;
        const int count = ImportStations(services_.db, ReadStationsToImport(files.front()));
        if (count == 0) {
            services_.announcer.announce(Translate("No stations found to import"), true);
            return;
        }
        // Keeps the cursor at its current row; the imported stations do not take the selection.
        reloadFavorites(favorites_->GetSelection());
        services_.announcer.announce(FormatCount("Imported %d stations", count), true);
    }

    void exportFile() {
        // An empty list is refused before any picker opens.
        if (list_.empty()) {
            services_.announcer.announce(Translate("No favorites to export"), true);
            return;
        }
        FilePickRequest request;
        request.fileName = "radio_favorites.m3u";
        request.filters = {{Translate("M3U Playlist"), "*.m3u"},
                           {Translate("All Files (*.*)"), "*"}};
        std::optional<std::string> file = services_.ui.pickSaveFile(request);
        if (!file) return;
        // ".m3u" is added only when the last path part has no dot: "/home/u/radio" becomes
        // "/home/u/radio.m3u", while "/home/u/radio.txt" stays as it is. With no slash, rfind
        // gives npos, and npos + 1 wraps to 0, so the whole name is searched.
        if (file->find('.', file->rfind('/') + 1) == std::string::npos) *file += ".m3u";
        if (!ExportFavorites(*file, list_)) {
            services_.announcer.announce(Translate("Failed to write file"), true);
            return;
        }
        services_.announcer.announce(FormatCount("Exported %d stations", list_.size()), true);
    }

    // ---- Search

    void startSearch() {
        applySourceVisibility();
        const std::string term = Utf8(query_->GetValue());
        // No selection (-1) is treated as index 0, the first source.
        const auto source = static_cast<RadioSource>(std::max(0, source_->GetSelection()));
        std::string country;
        if (source == RadioSource::kRadioBrowser) {
            country = Utf8(country_->GetStringSelection());
            // The "(Any)" entry means no country filter, so it becomes an empty string.
            if (country == kAnyCountry) country.clear();
        }
        // A term of only spaces and tabs is accepted when a country is chosen. For example, "  "
        // with "Chile" searches by country alone.
        if (std::string_view(term).find_first_not_of(" \t") == std::string_view::npos &&
            country.empty()) {
            services_.announcer.announce(Translate("Enter a search term"), true);
            return;
        }
        // Old results are cleared before the reachability check, so a search that cannot start
        // leaves the list empty.
        found_.clear();
        results_->Clear();
        if (!directoryReachable(source)) return;
        services_.announcer.announce(Translate("Searching"), true);
        jobs_.search(source, term, country,
                     [this](std::vector<StationResult> rows) { showResults(std::move(rows)); });
    }

    // False, after saying so, when the directory's address setting is not valid (its base URL
    // is then empty rather than the public host).
    bool directoryReachable(RadioSource source) {
        const RadioHosts& hosts = services_.hosts;
        // TuneIn and iHeart each have their own host; every other source uses the Radio Browser
        // host.
        const std::string& base = source == RadioSource::kTuneIn   ? hosts.tuneIn
                                  : source == RadioSource::kIHeart ? hosts.iHeart
                                                                   : hosts.radioBrowser;
        if (!base.empty()) return true;
        services_.announcer.announce(Translate(kInvalidServiceAddressText), true);
        return false;
    }

    void showResults(std::vector<StationResult> rows) {
        // found_ is replaced even when empty. results_ was already cleared when the search
        // started.
        found_ = std::move(rows);
        if (found_.empty()) {
            services_.announcer.announce(Translate("No stations found"), true);
            return;
        }
        std::vector<std::string> lines;
        for (const StationResult& r : found_) lines.push_back(StationResultLine(r));
        SetListRows(results_, lines);
        SelectListRow(results_, 0);
        services_.announcer.announce(FormatCount("Found %d stations", found_.size()), true);
        // The focus moves only if the Search page is still showing, so results that arrive after
        // the user changed pages do not pull the focus away.
        if (tabs_->GetSelection() == 1) results_->SetFocus();
    }

    enum class UrlUse { kPlay, kCopy, kAddFavorite };

    // Resolves the selected result on a worker, lets the user choose among several streams and
    // then uses the url.
    void withStreamUrl(UrlUse use) {
        const int index = results_->GetSelection();
        // Without a valid selection, only Add to Favorites says anything; Enter and Ctrl+C are
        // silently ignored.
        if (index < 0 || index >= static_cast<int>(found_.size())) {
            if (use == UrlUse::kAddFavorite) {
                services_.announcer.announce(Translate("Select a station first"), true);
            }
            return;
        }
        // The station is copied and captured by value, because a new search can replace found_
        // before the worker answers.
        const StationResult station = found_[static_cast<std::size_t>(index)];
        // Of the three sources, only iHeart results check their host again before resolving.
        if (station.source == RadioSource::kIHeart && !directoryReachable(station.source)) return;
        jobs_.resolve(
            station,
            [this, use, station](std::vector<StreamCandidate> candidates) {
                useCandidates(use, station, std::move(candidates));
            },
            [this] { services_.announcer.announce(Translate("Getting stream..."), true); });
    }

    void useCandidates(UrlUse use, const StationResult& station,
                       std::vector<StreamCandidate> candidates) {
        // ChooseStream may ask the user to pick among several candidates. dismissed means the user
        // closed that choice.
        const ChosenStream chosen = ChooseStream(services_.ui, candidates);
        if (chosen.dismissed) return;  // nothing is said
        const std::string& url = chosen.url;
        if (url.empty()) {
            services_.announcer.announce(Translate("Could not get stream URL"), true);
            return;
        }
        switch (use) {
            case UrlUse::kPlay:
                services_.play(url, station.name);
                break;
            case UrlUse::kCopy:
                if (services_.ui.setClipboardText(url)) {
                    services_.announcer.announce(Translate("URL copied"), true);
                }
                break;
            case UrlUse::kAddFavorite:
                // A result above zero is the new favorite's id and counts as success.
                if (AddRadioFavorite(services_.db, station.name, url) > 0) {
                    reloadFavorites(favorites_->GetSelection());
                    services_.announcer.announce(Translate("Added to favorites"), true);
                } else {
                    services_.announcer.announce(Translate("Failed to add station"), true);
                }
                break;
        }
    }

    void addResultToFavorites() { withStreamUrl(UrlUse::kAddFavorite); }

    // ---- Keys

    void onKey(wxKeyEvent& event) {
        // Installed as a char hook, this sees keys before the focused control does. Escape ends
        // the dialog from anywhere.
        const int key = event.GetKeyCode();
        if (key == WXK_ESCAPE) {
            EndModal(wxID_CANCEL);
            return;
        }
        wxWindow* focus = FindFocus();
        // ctrl is true only when Control is the sole modifier, so Ctrl+Shift+Tab falls to the
        // previousPage test instead.
        const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
        // The lists keep Ctrl+Page Up/Down and Ctrl+Tab to themselves: the pages change from
        // everywhere in the dialog.
        const int mods = event.GetModifiers();
        const bool nextPage =
            ctrl && (key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN || key == WXK_TAB);
        const bool previousPage = (ctrl && (key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP)) ||
                                  (mods == (wxMOD_CONTROL | wxMOD_SHIFT) && key == WXK_TAB);
        if (nextPage || previousPage) {
            const int count = static_cast<int>(tabs_->GetPageCount());
            // Adding count - 1 steps back without going negative. With two pages, previous from 0
            // gives (0 + 1) % 2 = 1, and next from 1 gives 2 % 2 = 0.
            tabs_->SetSelection((tabs_->GetSelection() + (nextPage ? 1 : count - 1)) % count);
            return;
        }
        const bool plain = !event.HasAnyModifiers();
        const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
        if (focus == favorites_) {
            // Handled keys return without Skip, so the list does not act on them as well.
            if (plain && enter) return playFavorite();
            if (plain && key == WXK_F2) return editFavorite();
            if (plain && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE)) return removeFavorite();
            if (ctrl && (key == WXK_UP || key == WXK_NUMPAD_UP)) return moveFavorite(-1);
            if (ctrl && (key == WXK_DOWN || key == WXK_NUMPAD_DOWN)) return moveFavorite(+1);
            if (ctrl && key == 'C') return copyFavorite();
        } else if (focus == results_) {
            if (plain && enter) return withStreamUrl(UrlUse::kPlay);
            if (ctrl && key == 'C') return withStreamUrl(UrlUse::kCopy);
        }
        // All other keys go on to the focused control.
        event.Skip();
    }

    const RadioServices& services_;
    RadioJobs jobs_;
    // Row i of favorites_ is list_[i], and row i of results_ is found_[i]. The selection indices
    // rely on this.
    std::vector<RadioFavorite> list_;
    std::vector<StationResult> found_;
    wxNotebook* tabs_ = nullptr;
    wxListBox* favorites_ = nullptr;
    wxPanel* searchPage_ = nullptr;
    wxChoice* source_ = nullptr;
    wxTextCtrl* query_ = nullptr;
    wxStaticText* countryLabel_ = nullptr;
    wxChoice* country_ = nullptr;
    wxBoxSizer* countryRow_ = nullptr;
    wxListBox* results_ = nullptr;
};  // namespace

}  // namespace

void ShowRadioDialog(wxWindow* parent, const RadioServices& services) {
    // The dialog lives on the stack, so its destructor shuts down the fetches when ShowModal
    // returns.
    RadioDialog dialog(parent, services);
    dialog.ShowModal();
}

void AddPlayingStreamToFavorites(wxWindow* parent, const RadioServices& services) {
    const std::optional<std::string> item = services.currentItem();
    // The playing item is checked against the stored favorites. Any refusal is spoken, and only
    // otherwise does the Add Station dialog open with that item as its URL.
    const PlayingStreamCheck check = CheckPlayingStream(item, ListRadioFavorites(services.db));
    if (const char* refusal = PlayingStreamRefusal(check)) {
        services.announcer.announce(Translate(refusal), true);
        return;
    }
    if (RunAddStation(parent, services.db, *item) > 0) {
        services.announcer.announce(Translate("Station added"), true);
    }
}

}  // namespace corvellum
