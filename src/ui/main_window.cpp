#include "ui/main_window.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include <cstdlib>

#include "common/log.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/audio_output.h"
#include "playback/gapless_ahead.h"
#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/player_waits.h"
#include "playback/playlist_play_commands.h"
#include "playback/playlist_play_state.h"
#include "playback/tag_channel.h"
#include "playlist/folder_scan.h"
#include "podcasts/download_manager.h"
#include "settings/atomic_file.h"
#include "settings/settings_file.h"
#include "shell/command_ids.h"
#include "ui/control_names.h"
#include "ui/key_hook.h"
#include "ui/logic/startup_playlist.h"
#include "ui/logic/status_text.h"
#include "ui/logic/window_title.h"
#include "ui/playlist_manager_dialog.h"
#include "ui/podcasts_dialog.h"
#include "ui/translate_ui.h"
#include "ui/youtube_dialog.h"
#include "youtube/youtube_cache.h"

namespace corvellum {

namespace {

constexpr int kStatusIntervalMs = 250;

// Keys the window lets GTK have when the keyboard map does not use them: menu access.
bool LeftToGtk(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    return event.AltDown() || code == WXK_F10 || code == WXK_MENU || code == WXK_WINDOWS_MENU ||
           (event.ShiftDown() && code == WXK_F10);
}

}  // namespace

MainWindow::MainWindow(AppServices& services)
    : wxFrame(nullptr, wxID_ANY, "Corvellum", wxDefaultPosition, wxSize(500, 150),
              wxDEFAULT_FRAME_STYLE, "CorvellumWindow"),
      app_(services),
      uiPort_(this, &modalGate_),
      statusTimer_(this),
      schedulerTimer_(this) {
    created_ = create();
}

MainWindow::~MainWindow() {
    // The notices die with the window; what is said after it goes to speech.
    app_.speechRoute->setScreenReader(nullptr);
    app_.speechRoute->setOutput([output = ctx_.settings.speech.output] { return output; });
}

bool MainWindow::create() {
    // Status bar: parts ending at 200, 300 and the window edge.
    statusBar_ = CreateStatusBar(3);
    const int widths[3] = {200, 100, -1};
    statusBar_->SetStatusWidths(3, widths);

    // GTK hands keys to the focused widget only; this panel holds the focus so every key reaches
    // the key hook. The video host lives inside it.
    keyTarget_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    SetAccessibleName(keyTarget_, "Corvellum");
    // The status bar is drawn by wx; its accessible object carries the role and the text.
    if (AtkObject* bar = gtk_widget_get_accessible(statusBar_->GetHandle()))
        atk_object_set_role(bar, ATK_ROLE_STATUSBAR);
    // Announcements reach the screen reader as notifications inside the status bar.
    notices_ = std::make_unique<ScreenReaderNotices>(this, statusBar_);
    app_.speechRoute->setOutput([this] { return ctx_.settings.speech.output; });
    app_.speechRoute->setScreenReader(notices_.get());
    videoHost_ = new wxWindow(keyTarget_, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    videoHost_->SetBackgroundColour(*wxBLACK);
    videoHost_->Hide();
    startVideo();

    menu_ = BuildMainMenu();
    SetMenuBar(menu_.bar);

    ctx_.settings = app_.settings;
    ctx_.announcer = app_.announcer.get();
    ctx_.ui = &uiPort_;
    ctx_.dispatcher = &app_.dispatcher;
    ctx_.database = &database_;
    ctx_.hooks.refreshTitle = [this] { refreshTitle(); };
    ctx_.hooks.refreshStatusBar = [this] { refreshStatusBar(); };
    ctx_.hooks.saveSettings = [this] { saveSettings(); };
    // Opening media runs on workers; the window only posts and takes the results back.
    opener_ = std::make_unique<BackgroundTasks>(&app_.dispatcher);
    ctx_.opener = opener_.get();
    // YouTube links play as audio: from the cache, or streamed while the cache fetches them.
    youTube_ = std::make_unique<YouTubePlayer>(ctx_, YouTubeCacheFolder());
    ctx_.hooks.openYouTube = [this](const std::string& url, std::function<void(bool)>& done) {
        return youTube_->open(url, done);
    };

    // The audio output; a failure has shown its own box.
    if (!InitAudioOutput(ctx_)) return false;
    // The device menu and Options then list without waiting on the sound server.
    if (KnownOutputDevices().empty()) RefreshOutputDevices(ctx_);

    database_.open();
    // The effect chain goes on every stream the player makes from here on.
    effects_ = std::make_unique<PlayerEffects>(ctx_);
    effects_->load(LoadDspEffectSettings(SettingsPath()));
    ctx_.effects = effects_.get();
    recorder_.announcer = app_.announcer.get();
    recorder_.ui = &uiPort_;
    recorder_.refreshStatus = [this] { refreshStatusBar(); };
    playlist_ = std::make_unique<PlaylistPlayer>(ctx_);
    playlist_->recentFiles = LoadRecentFiles(SettingsPath());
    playlist_->hooks.shuffleChanged = [this](bool on) { menu_.bar->Check(cmd::kShuffle, on); };
    ctx_.hooks.keepsPosition = [](std::string_view entry) { return IsPodcastEpisode(entry); };
    playlist_->hooks.entryStarted = [this](int) {
        NotifyPlaylistManagerEntryStarted();
        LoadQueuedEpisodeChapters(ctx_);
        if (!startedText_.empty() && startedRequest_ == playlist_->playRequests &&
            !ctx_.settings.speech.trackChange) {
            app_.announcer->announce(startedText_, true);
        }
        startedText_.clear();
    };
    ctx_.hooks.sayOpenFailure = [this](const std::string& text) { return sayOpenFailure(text); };
    InstallPlaylistHooks(*playlist_);
    // Folders and playlist files are read on its worker, never here.
    scans_ = std::make_unique<FolderScanJob>(&app_.dispatcher);
    startUpdates();

    installAnnouncementDelivery();
    app_.announcer->start();
    announceUpdateOutcome();
    if (database_.readOnly()) {
        app_.announcer->announce(Translate("The database is read-only: changes will not be kept"),
                                 false);
    }
    // Other instances' messages waited in the socket's backlog until now.
    if (app_.instanceServer) {
        app_.instanceServer->startReceiving(
            app_.dispatcher,
            [this](const InstanceMessage& message) { onInstanceMessage(message); });
    }

    menu_.bar->Check(cmd::kShuffle, ctx_.settings.playback.shuffle);
    TranslateMenu(menu_.bar);

    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { onStatusTimer(); }, statusTimer_.GetId());
    statusTimer_.Start(kStatusIntervalMs);
    startScheduler();
    // Ids are given here once; the Options dialog keeps giving new ones from the same table.
    hotkeyTable_ = MakeHotkeyTable(app_.hotkeys);
    startDesktopServices();

    batchTimer_ = std::make_unique<WxOneShotTimer>([this] { onOpenBatchTimer(); });
    // Arrivals are kept as paths: what they stand for is read on the scan worker when the
    // batch plays, since even a stat can hang on a dead mount.
    openBatch_ = std::make_unique<OpenBatch>(clock_, *batchTimer_, [](const std::string& path) {
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
    });
    openBatch_->markWindowCreated();

    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &MainWindow::onCharHook, this);
    Bind(wxEVT_MENU_OPEN, &MainWindow::onMenuOpen, this);
    Bind(wxEVT_ICONIZE, &MainWindow::onIconize, this);
    keyTarget_->Bind(wxEVT_KEY_UP, &MainWindow::onKeyUp, this);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (event.GetActive()) {
            // Named before it takes the focus: a name changed while focused would be read again.
            refreshFocusName();
            focusKeyTarget();
            if (!titleSpoken_) {
                titleSpoken_ = true;
                app_.announcer->announce(std::string(GetTitle().utf8_str()), false);
            }
        }
        event.Skip();
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { runCommand(event.GetId()); });

    if (!app_.startPaths.empty()) scanStartPaths(std::move(app_.startPaths));
    refreshStatusBar();
    refreshTitle();
    LogWrite("INIT", "Main window created");
    return true;
}

void MainWindow::focusKeyTarget() {
    // wx records a focus asked for before the window is shown without telling GTK, and GTK then
    // has no focus widget at all; ask GTK directly.
    GtkWidget* widget = keyTarget_->m_wxwindow ? keyTarget_->m_wxwindow : keyTarget_->GetHandle();
    gtk_widget_set_can_focus(widget, TRUE);
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
}

void MainWindow::restoreRememberedPlaylist() {
    // The command line's paths may still be read; the remembered list is for when they give
    // nothing.
    if (startScanRunning()) return;
    RestoreRememberedPlaylist(*playlist_, SettingsPath());
    refreshStatusBar();
    refreshTitle();
}

void MainWindow::refreshTitle() {
    TitleInputs in;
    in.showTitleInWindow = ctx_.settings.playback.showTitleInWindow;
    in.video = ctx_.state.mediaKind == kMediaVideo;
    in.hasCurrentEntry = ctx_.playlist.hasCurrent();
    in.currentEntry = ctx_.playlist.current();
    in.mediaOpen = TagChannel(ctx_.state) != 0;
    if (in.showTitleInWindow && in.hasCurrentEntry && !in.video) {
        in.titleText = PlayerTitleText(ctx_);
    }
    if (in.video && ctx_.video) in.videoTitle = ctx_.video->mediaTitle();
    const wxString title = wxString::FromUTF8(WindowTitleText(in));
    if (GetTitle() != title) SetTitle(title);
}

void MainWindow::refreshStatusBar() {
    const PlayerState& s = ctx_.state;
    if (!statusBar_ || s.opening || s.playBusy) return;
    StatusInputs in;
    in.position = PlayerCurrentPosition(ctx_);
    in.length = PlayerLength(ctx_);
    in.volume = ctx_.settings.playback.volume;
    in.video = s.mediaKind == kMediaVideo;
    in.videoActive = s.videoActive;
    in.recording = IsRecording(recorder_);
    in.state = PlayState::kStopped;
    if (in.video && ctx_.video) {
        in.state = ctx_.video->isPlaying()  ? PlayState::kPlaying
                   : ctx_.video->isPaused() ? PlayState::kPaused
                                            : PlayState::kStopped;
    } else if (s.playStream != 0) {
        switch (engine::IsActive(s.playStream)) {
            case engine::ActiveState::kPlaying:
                in.state = PlayState::kPlaying;
                break;
            case engine::ActiveState::kPaused:
                in.state = PlayState::kPaused;
                break;
            case engine::ActiveState::kStalled:
                in.state = PlayState::kStalled;
                break;
            case engine::ActiveState::kStopped:
                break;
        }
        float value = 0;
        if (s.tagStream && engine::GetAttribute(s.tagStream, engine::Attribute::kBitrate, &value) &&
            value > 0) {
            in.bitrate = static_cast<int>(value);
        } else {
            in.bitrate = s.bitrate;
        }
        in.variableBitrate = s.tagStream &&
                             engine::GetAttribute(s.tagStream, engine::Attribute::kVbr, &value) &&
                             value > 0;
    }
    statusInputs_ = in;
    const auto texts = StatusTexts(in);
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const wxString text = wxString::FromUTF8(texts[static_cast<size_t>(i)]);
        if (statusBar_->GetStatusText(i) != text) {
            statusBar_->SetStatusText(text, i);
            changed = true;
        }
    }
    if (!changed) return;
    std::string spoken;
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        if (!spoken.empty()) spoken += ", ";
        spoken += text;
    }
    if (AtkObject* bar = gtk_widget_get_accessible(statusBar_->GetHandle()))
        atk_object_set_name(bar, spoken.c_str());
}

void MainWindow::refreshFocusName() {
    // What plays is the window title after "Corvellum - ".
    const wxString prefix = "Corvellum - ";
    const wxString title = GetTitle();
    const std::string playing = title.StartsWith(prefix)
                                    ? std::string(title.Mid(prefix.length()).utf8_str())
                                    : std::string();
    SetAccessibleName(keyTarget_, wxString::FromUTF8(WindowFocusName(statusInputs_, playing)));
}

void MainWindow::saveSettings() {
    const bool saved = SaveSettings(ctx_.settings, effects_->current(), playlist_->recentFiles);
    const std::string notice = saveFailure_.afterSave(saved, LastWriteFailure());
    if (!notice.empty()) app_.announcer->announce(notice, false);
}

void MainWindow::onStatusTimer() {
    // The encoder ends by itself when its stream is freed; the user hears that it did.
    CheckRecordingEnded(recorder_);
    sleep_.tick();
    GaplessTick(*playlist_);
    PlayerWaitTick(ctx_, std::chrono::steady_clock::now());
    refreshStatusBar();
    refreshDesktopServices();
}

void MainWindow::playEntry(int index, bool start) {
    PlaylistPlayEntry(*playlist_, index, start);
}

void MainWindow::nextEntry(bool start) {
    PlaylistNextEntry(*playlist_, start);
}

void MainWindow::replaceAndPlay(std::vector<std::string> entries, int startIndex) {
    // The newest request wins: a folder still being read must not replace this list later.
    if (scans_) scans_->cancel();
    PlaylistReplaceAndPlay(*playlist_, std::move(entries), startIndex);
}

void MainWindow::playFromDialog(std::vector<std::string> entries, std::string started) {
    // The open runs on the worker: the words wait for its outcome (the request about to be made).
    startedText_ = std::move(started);
    startedRequest_ = playlist_->playRequests + 1;
    replaceAndPlay(std::move(entries), 0);
}

bool MainWindow::sayOpenFailure(const std::string& text) {
    for (wxWindow* window : wxTopLevelWindows) {
        // Not wxDynamicCast: it static-casts before it checks, which is undefined for a frame.
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && dialog->IsModal()) {
            app_.announcer->announce(text, true);
            return true;
        }
    }
    return false;
}

void MainWindow::onInstanceMessage(const InstanceMessage& message) {
    // Behind a message box (a failed open's, say) the hand-off waits for the box to close.
    if (modalGate_.busy()) {
        modalGate_.runOrDefer([this, message] { onInstanceMessage(message); });
        return;
    }
    if (message.kind == COPYDATA_ACTIVATE) {
        restoreFromTray();
        return;
    }
    // A command line still being read counts as the playlist it will become.
    const bool playlistEmpty = ctx_.playlist.entries.empty() && !startScanRunning();
    const Arrival arrival =
        openBatch_->receive(message.path, playlistEmpty, ctx_.settings.advanced.disableBatchDelay);
    if (arrival.route == ArrivalRoute::JoinedPlaylist) {
        joinPaths_.insert(joinPaths_.end(), arrival.entries.begin(), arrival.entries.end());
        // Behind a running start-up scan they wait for it, so they land after its entries.
        if (!startScanRunning()) scanJoinedPaths();
    }
}

bool MainWindow::startScanRunning() const {
    return startScanGeneration_ != 0 && scans_->busy() &&
           scans_->generation() == startScanGeneration_;
}

void MainWindow::scanStartPaths(std::vector<std::string> paths) {
    const bool loadFolder = ctx_.settings.playback.loadFolder;
    PlaylistRunScan(
        *playlist_, scans_.get(),
        [paths = std::move(paths), loadFolder](const ScanControl& control) {
            return StartEntriesForPaths(paths, loadFolder, control);
        },
        [this](FolderExpansion start) {
            if (start.entries.empty()) {
                restoreRememberedPlaylist();
            } else {
                ctx_.playlist.entries = std::move(start.entries);
                ctx_.playlist.currentIndex = -1;
                playEntry(start.startIndex, true);
                refreshStatusBar();
                refreshTitle();
            }
            if (!joinPaths_.empty()) scanJoinedPaths();
        });
    startScanGeneration_ = scans_->generation();
}

void MainWindow::scanJoinedPaths() {
    // Each arrival restarts the scan with every path so far; the newest result holds them all.
    PlaylistRunScan(
        *playlist_, scans_.get(),
        [paths = joinPaths_](const ScanControl& control) {
            FolderExpansion joined;
            joined.entries = EntriesForPaths(paths, control);
            return joined;
        },
        [this](FolderExpansion joined) {
            joinPaths_.clear();
            ctx_.playlist.entries.insert(ctx_.playlist.entries.end(), joined.entries.begin(),
                                         joined.entries.end());
        });
}

void MainWindow::onOpenBatchTimer() {
    if (modalGate_.busy()) {
        modalGate_.runOrDefer([this] { onOpenBatchTimer(); });
        return;
    }
    std::optional<BatchPlay> play =
        openBatch_->expire(ctx_.settings.playback.loadFolder, ctx_.settings.playback.bringToFront);
    if (!play) return;
    // The batch replaces the playlist, burst arrivals included.
    joinPaths_.clear();
    if (play->bringToFront) bringToFront();
    // Whether the batch is one entry (and so becomes its folder) is known only once the paths
    // are read, so the folder rule is applied on the worker too.
    const bool loadFolder = ctx_.settings.playback.loadFolder;
    PlaylistRunScan(
        *playlist_, scans_.get(),
        [paths = std::move(play->paths), loadFolder](const ScanControl& control) {
            return StartEntriesForPaths(paths, loadFolder, control);
        },
        [this](FolderExpansion batch) {
            if (batch.entries.empty()) return;
            modalGate_.runOrDefer(
                [this, batch] { replaceAndPlay(batch.entries, batch.startIndex); });
        });
}

void MainWindow::bringToFront() {
    if (!IsShown()) {
        restoreFromTray();
        return;
    }
    if (IsIconized()) Iconize(false);
    Raise();
}

void MainWindow::onCharHook(wxKeyEvent& event) {
    // An open menu or popup has GTK's grab: its keys are its own.
    if (GtkWidget* grab = gtk_grab_get_current(); grab && GTK_IS_MENU_SHELL(grab)) {
        event.Skip();
        return;
    }
    if (sleep_.extendOnKey()) return;
    // Alt pressed and released alone opens the menu bar; any key with it is a shortcut.
    altAlone_ = event.GetKeyCode() == WXK_ALT && !event.ControlDown() && !event.ShiftDown();
    if (altAlone_) {
        event.Skip();
        return;
    }
    const KeyPress key = KeyPressFromEvent(event);
    const KeyOutcome outcome = ResolveKey(key, {keyboardHelp_.on(), ctx_.state.videoActive,
                                                ctx_.state.fullscreen, PlayerOpenPending(ctx_)});
    if (outcome.command != 0) {
        runCommand(outcome.command);
        return;
    }
    if (!outcome.speak.empty()) {
        app_.announcer->announce(outcome.speak, true);
        return;
    }
    // Everything else stays here, so the shortcut hints of the menus never act on their own
    // (Shift+X must not play); only menu access goes on to GTK.
    if (!keyboardHelp_.on() && LeftToGtk(event)) event.Skip();
}

void MainWindow::onKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ALT && altAlone_) {
        altAlone_ = false;
        openMenuBar();
        return;
    }
    event.Skip();
}

void MainWindow::openMenuBar() {
    // GTK opens the menu bar on F10 in the window's own key handling; hand it that key.
    GtkWidget* top = GetHandle();
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.window = GDK_WINDOW(g_object_ref(window));
    press->key.send_event = TRUE;
    press->key.time = GDK_CURRENT_TIME;
    press->key.keyval = GDK_KEY_F10;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_F10, &keys,
                                          &count) &&
        count > 0) {
        press->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(press);
    gdk_event_free(press);
}

void MainWindow::onMenuOpen(wxMenuEvent& event) {
    if (event.GetMenu() == menu_.recentFiles || event.GetMenu() == menu_.bar->GetMenu(0)) {
        RebuildRecentFilesMenu(menu_.recentFiles, playlist_->recentFiles);
    }
    event.Skip();
}

void MainWindow::onIconize(wxIconizeEvent& event) {
    if (event.IsIconized() && ctx_.settings.playback.minimizeToTray) hideToTray();
    event.Skip();
}

void MainWindow::onClose(wxCloseEvent&) {
    closeSequence();
    Destroy();
}

void MainWindow::closeSequence() {
    if (closed_) return;
    closed_ = true;
    // A scan result must not arrive into a closing window.
    if (scans_) scans_->shutdown();
    // Transfers are aborted (their partial files deleted) and their threads joined while the
    // dispatcher they report to still exists.
    ShutdownDownloads();
    ShutdownPodcastTasks();
    ShutdownYouTubeDialogTasks();
    statusTimer_.Stop();
    schedulerTimer_.Stop();
    if (batchTimer_) batchTimer_->stop();
    stopDesktopServices();
    if (app_.instanceServer) app_.instanceServer->stop();
    if (scheduleEndTimer_) scheduleEndTimer_->stop();
    StopRecording(recorder_);

    // The position of a long file, then the playlist state, then the settings.
    SaveRememberedPlaylist(ctx_, SettingsPath());
    saveSettings();
    database_.close();
    // No download or switch to the cache comes after this.
    if (youTube_) youTube_->shutDown();
    shutDownVideo();
    LogWrite("EXIT", "Corvellum closing");
    // Pending opens end (or are abandoned) before the engine and the dispatcher go.
    PlayerCancelOpen(ctx_);
    if (opener_) opener_->shutDown();
    stopUpdates();
    tones_.stop();
    ShutDownAudioOutput(ctx_);
    ctx_.effects = nullptr;
    ClearYouTubeCacheAtExit(YouTubeCacheFolder(), ctx_.settings.youTube);
    app_.announcer->shutDown();
    app_.announcer->setDelivery({});
    app_.dispatcher.close();
}

}  // namespace corvellum
