// The main window's dialogs: each gets the parts of the running player it works on.
#include "playback/player_position.h"
#include "playback/playlist_play_commands.h"
#include "playback/tags_format.h"
#include "radio/station_search.h"
#include "settings/settings_file.h"
#include "ui/bookmarks_dialog.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/playlist_manager_dialog.h"
#include "ui/podcasts_dialog.h"
#include "ui/presets_menu.h"
#include "ui/scheduler_dialog.h"
#include "ui/song_history_dialog.h"
#include "ui/window_options_host.h"
#include "ui/youtube_dialog.h"

namespace corvellum {

namespace {

// The Options dialog's hotkey list reaches the window's X11 grabs through this.
class WindowHotkeyRegistrar final : public HotkeyRegistrar {
  public:
    // Holds the window only by reference. The registrar is built on showOptions' stack, so it must
    // not be kept past that call and the dialog it runs.
    explicit WindowHotkeyRegistrar(MainWindow& window) : window_(window) {}
    // The table argument goes unused: the window registers from its own hotkeyTable_. That same
    // table is handed to the dialog by reference, so both work on the same records.
    void registerAll(const HotkeyTable&) override { window_.registerHotkeys(); }
    void unregisterAll(const HotkeyTable&) override { window_.unregisterHotkeys(); }
    void registerOne(const HotkeyRecord& record) override { window_.registerHotkey(record); }
    void unregisterOne(int id) override { window_.unregisterHotkey(id); }
    // An empty string means hotkeys work, or the portal has not answered yet. Any other text is
    // the translated reason the dialog shows.
    std::string unavailableReason() const override { return window_.hotkeysUnavailableReason(); }

  private:
    MainWindow& window_;
};

}  // namespace

// With audit set, only the layout check runs and nothing the dialog changes is read back.
// Otherwise the effect parameter is synced from the settings only when the dialog reports OK.
void MainWindow::showOptions(bool audit) {
    WindowHotkeyRegistrar registrar(*this);
    // The host gets callbacks, not copies, so changes made while the dialog is open can refresh
    // the title and status bar and save the settings at once.
    WindowOptionsHost host({ctx_, *effects_, database_, menu_.bar, hotkeyTable_, registrar,
                            [this] { refreshTitle(); }, [this] { refreshStatusBar(); },
                            [this] { saveSettings(); }});
    OptionsServices services{ctx_.settings, hotkeyTable_, registrar, host};
    if (audit) {
        AuditDialogLayout(this, services);
        return;
    }
    // OK may have moved the current stream effect to one still offered for cycling.
    if (ShowOptionsDialog(this, services)) {
        effects_->params().currentParameter = ctx_.settings.effects.currentEffect;
    }
}

void MainWindow::showPlaylistManager() {
    ShowPlaylistManagerDialog(
        this, PlaylistManagerServices{ctx_.playlist, ctx_.settings, uiPort_, *app_.announcer,
                                      [this](int row) { playEntry(row, true); }});
    // The manager edits ctx_.playlist in place, so the title and status bar are redrawn after the
    // modal dialog returns.
    refreshTitle();
    refreshStatusBar();
}

void MainWindow::showBookmarks() {
    ShowBookmarksDialog(
        this, BookmarksServices{database_, ctx_.playlist, *app_.announcer,
                                [this](const BookmarkJump& jump) { jumpToBookmark(jump); }});
}

// kSeekOnly stays on the current entry. The other two kinds start an entry first, and then every
// kind seeks to jump.position, so the seek lands in the stream just started.
void MainWindow::jumpToBookmark(const BookmarkJump& jump) {
    switch (jump.kind) {
        case BookmarkJump::Kind::kSeekOnly:
            break;
        case BookmarkJump::Kind::kPlayEntry:
            playEntry(jump.index, true);
            break;
        case BookmarkJump::Kind::kReplacePlaylist:
            replaceAndPlay({jump.path}, 0);
            break;
    }
    PlayerSeekAbsolute(ctx_, jump.position);
    // Seeks made here do not pass through afterCommand, so MPRIS clients are told of the new
    // position directly.
    notifySeeked();
    refreshTitle();
    refreshStatusBar();
}

void MainWindow::showSongHistory() {
    ShowSongHistoryDialog(this, database_, uiPort_, *app_.announcer);
}

void MainWindow::showScheduler() {
    // With no current entry, an empty string goes to the scheduler dialog.
    const std::string entry = ctx_.playlist.hasCurrent() ? ctx_.playlist.current() : std::string();
    ShowSchedulerDialog(this, database_, uiPort_, *app_.announcer, entry);
}

void MainWindow::showPodcasts() {
    ShowPodcastsDialog(this,
                       PodcastsServices{database_, ctx_.settings, *app_.announcer, app_.dispatcher,
                                        [this](std::vector<std::string> urls) {
                                            // The chosen URLs replace the playlist, and playback
                                            // starts at its first item, index 0.
                                            replaceAndPlay(std::move(urls), 0);
                                            refreshTitle();
                                            refreshStatusBar();
                                        }});
}

void MainWindow::showYouTube() {
    // The playlist keeps paths only; the title goes no further than this seam for now.
    ShowYouTubeDialog(this, YouTubeDialogHooks{ctx_.settings, *app_.announcer, app_.dispatcher,
                                               [this](const std::string& url, const std::string&) {
                                                   // The second argument of the hook, the title, is
                                                   // dropped: only the URL goes into the playlist.
                                                   replaceAndPlay({url}, 0);
                                                   refreshTitle();
                                                   refreshStatusBar();
                                               }});
}

void MainWindow::showPresetMenu() {
    ShowPresetMenu(this, effects_->params(), SettingsPath());
}

// Built anew on each call. The current-entry callback gives nullopt when the playlist has no
// current entry, rather than an empty path.
RadioServices MainWindow::radioServices() {
    return RadioServices{database_,
                         uiPort_,
                         *app_.announcer,
                         app_.dispatcher,
                         RadioHostsFrom(app_.settings.network),
                         [this]() -> std::optional<std::string> {
                             if (!ctx_.playlist.hasCurrent()) return std::nullopt;
                             return ctx_.playlist.current();
                         },
                         [this](const std::string& url, const std::string& name) {
                             // Unlike the podcast and YouTube hooks, the station goes through
                             // playFromDialog with a "Playing %s" announcement filled with the
                             // station's name.
                             playFromDialog(
                                 {url}, FormatTranslated("Playing %s", {std::string_view(name)}));
                             refreshTitle();
                             refreshStatusBar();
                         }};
}

void MainWindow::showRadio() {
    ShowRadioDialog(this, radioServices());
}

void MainWindow::addStreamToFavorites() {
    AddPlayingStreamToFavorites(this, radioServices());
}

}  // namespace corvellum
