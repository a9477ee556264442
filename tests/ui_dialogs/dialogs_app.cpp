// Opens one of the player's dialogs over a scratch database and playlist, for the UI scenarios.
// Usage: dialogs_app DIALOG WORKDIR. Announcements are appended to WORKDIR/speech.txt, one per
// line; what the dialog asked of the player goes to WORKDIR/result.txt when it closes.
#include <wx/app.h>
#include <wx/frame.h>

#include <fstream>
#include <iostream>
#include <string>

#include "audio/effect_params.h"
#include "common/announcer.h"
#include "i18n/translate.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "storage/database.h"
#include "storage/database_bookmarks.h"
#include "storage/database_history.h"
#include "storage/database_radio.h"
#include "storage/database_schedule.h"
#include "ui/bookmarks_dialog.h"
#include "ui/playlist_manager_dialog.h"
#include "ui/presets_menu.h"
#include "ui/save_preset_dialog.h"
#include "ui/schedule_form_dialog.h"
#include "ui/scheduler_dialog.h"
#include "ui/song_history_dialog.h"
#include "ui/wx_ui_port.h"

namespace corvellum {
namespace {

// Records announcements for the scenarios by appending each one to a file. The file is reopened
// and closed per call, so every line is on disk once announce returns; the second parameter is
// ignored.
class FileAnnouncer final : public Announcer {
  public:
    explicit FileAnnouncer(std::string file) : file_(std::move(file)) {}
    using Announcer::announce;
    // The using-declaration above keeps the base class's other announce overloads visible despite
    // this override.
    void announce(std::string_view text, bool) override {
        std::ofstream(file_, std::ios::app) << text << '\n';
    }

  private:
    std::string file_;
};

class DialogsApp : public wxApp {
  public:
    // Returning false from OnInit ends the program without starting the event loop.
    bool OnInit() override {
        if (argc < 3) {
            std::cerr << "usage: dialogs_app DIALOG WORKDIR\n";
            return false;
        }
        dialog_ = std::string(argv[1].utf8_str());
        work_ = std::string(argv[2].utf8_str());
        SetAppName("corvellum");
        BuildStringTable();
        announcer_ = std::make_unique<FileAnnouncer>(work_ + "/speech.txt");
        // Seeding adds rows only when the table is empty, so reusing a WORKDIR does not duplicate
        // them.
        if (!db_.open(work_ + "/test.db")) return false;
        seed();
        frame_ = new wxFrame(nullptr, wxID_ANY, "Corvellum dialogs", wxDefaultPosition,
                             wxSize(600, 400));
        frame_->Show();
        ui_ = std::make_unique<WxUiPort>(frame_);
        // Opened once the frame is up, as the player opens them from its window.
        CallAfter([this] { run(); });
        return true;
    }

  private:
    // Every dialog gets the same five-entry playlist; database rows are added only for the dialog
    // being opened.
    void seed() {
        for (const char* name : {"one", "two", "three", "four", "five"})
            playlist_.entries.push_back(std::string("/music/") + name + ".mp3");
        // Index 1 makes /music/two.mp3 current.
        playlist_.currentIndex = 1;
        if (dialog_ == "history" && ListSongHistory(db_).empty()) {
            AddSongHistory(db_, "Artist A - First song");
            AddSongHistory(db_, "Artist B - Second song");
        }
        if (dialog_ == "bookmarks" && ListBookmarks(db_).empty()) {
            AddBookmark(db_, "/music/two.mp3", 65.0);
            // A second bookmark whose path differs from the first only in letter case.
            AddBookmark(db_, "/MUSIC/TWO.mp3", 12.0);
            AddBookmark(db_, "/music/other.mp3", 30.0);
        }
        if (dialog_ == "scheduler" && ListRadioFavorites(db_).empty())
            AddRadioFavorite(db_, "Test Radio", "http://127.0.0.1:9/stream");
    }

    // Appends one line per call so results accumulate in the order the dialog produced them.
    void result(const std::string& line) {
        std::ofstream(work_ + "/result.txt", std::ios::app) << line << '\n';
    }

    void run() {
        if (dialog_ == "playlist") {
            ShowPlaylistManagerDialog(frame_,
                                      {playlist_, settings_, *ui_, *announcer_,
                                       [this](int row) { result("play " + std::to_string(row)); }});
            // The playlist is dumped after the dialog returns, so any reordering or removal it
            // made shows in the result.
            for (const std::string& entry : playlist_.entries) result(entry);
            result("current " + std::to_string(playlist_.currentIndex));
        } else if (dialog_ == "history") {
            ShowSongHistoryDialog(frame_, db_, *ui_, *announcer_);
        } else if (dialog_ == "bookmarks") {
            ShowBookmarksDialog(frame_,
                                {db_, playlist_, *announcer_, [this](const BookmarkJump& jump) {
                                     // The jump kind is written as its integer value, and the
                                     // position is truncated to whole seconds by the int cast.
                                     result("jump " + std::to_string(static_cast<int>(jump.kind)) +
                                            " " + std::to_string(jump.index) + " " + jump.path +
                                            " " + std::to_string(static_cast<int>(jump.position)));
                                 }});
        } else if (dialog_ == "scheduler") {
            ShowSchedulerDialog(frame_, db_, *ui_, *announcer_, playlist_.current());
            for (const ScheduledEvent& event : ListScheduledEvents(db_)) result(event.label);
        } else if (dialog_ == "form") {
            // Opened with std::nullopt as the last argument; its boolean result is recorded as ok
            // or cancel.
            result(ShowScheduleFormDialog(frame_, db_, *ui_, playlist_.current(), std::nullopt)
                       ? "ok"
                       : "cancel");
        } else if (dialog_ == "presets") {
            EffectParams fx;
            fx.settings = &settings_;
            fx.announcer = announcer_.get();
            // Effect parameters are reset to their defaults before the presets menu reads them.
            ResetEffectParameters(fx);
            // The presets file lives in WORKDIR so each run starts from its own copy.
            ShowPresetMenu(frame_, fx, work_ + "/Corvellum.ini");
            result("menu closed");
        } else if (dialog_ == "savepreset") {
            const std::optional<std::string> name = AskPresetName(frame_);
            result(name ? "name " + *name : "cancel");
        }
        // Runs for every dialog name, including an unknown one that opens nothing; closing the
        // only frame lets the program exit.
        frame_->Close();
    }

    std::string dialog_;
    std::string work_;
    // Created with new and handed to wxWidgets, which destroys it when it closes; it is not
    // deleted here.
    wxFrame* frame_ = nullptr;
    Database db_;
    Playlist playlist_;
    Settings settings_;
    std::unique_ptr<FileAnnouncer> announcer_;
    // Members are destroyed in reverse order, so the UI port goes before the announcer, settings,
    // playlist and database.
    std::unique_ptr<WxUiPort> ui_;
};

}  // namespace
}  // namespace corvellum

// Supplies main() and creates the DialogsApp instance.
wxIMPLEMENT_APP(corvellum::DialogsApp);
