// The main window: a command dispatcher with a menu bar, a three-part status bar and a hidden
// video host. Menus, keys, the tray and other instances all end in runCommand.
#pragma once

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/announcement_tones.h"
#include "audio/recording.h"
#include "bookmarks/bookmark_jump.h"
#include "common/clock.h"
#include "options/hotkey_table.h"
#include "platform/instance_message.h"
#include "platform/mpris_service.h"
#include "platform/portal_hotkeys.h"
#include "platform/sleep_inhibitor.h"
#include "platform/x11_hotkeys.h"
#include "playback/player_context.h"
#include "playback/player_sleep.h"
#include "playback/playlist_play.h"
#include "playback/video_commands.h"
#include "playlist/folder_scan_job.h"
#include "scheduler/scheduler.h"
#include "settings/dsp_effect_settings.h"
#include "settings/save_failure_notice.h"
#include "shell/key_map.h"
#include "shell/open_batch.h"
#include "shell/where_am_i.h"
#include "storage/database.h"
#include "ui/app_services.h"
#include "ui/logic/status_text.h"
#include "ui/main_menu.h"
#include "ui/player_effects.h"
#include "ui/radio_dialog.h"
#include "ui/screen_reader_notices.h"
#include "ui/tray_icon.h"
#include "ui/wx_one_shot_timer.h"
#include "ui/wx_ui_port.h"
#include "updates/update_flow.h"
#include "video/mpv_video_engine.h"
#include "youtube/youtube_player.h"

namespace corvellum {

class MainWindow final : public wxFrame {
  public:
    explicit MainWindow(AppServices& services);
    ~MainWindow() override;

    // False when window creation failed (no audio output): the app then exits with 1.
    bool created() const { return created_; }

    void runCommand(int id, long param = 0);
    // Runs the command later on the UI thread, as a posted message would.
    void postCommand(int id, long param = 0);

    void refreshTitle();
    void refreshStatusBar();

    // Start-up step 16: the previous run's playlist when nothing came on the command line.
    void restoreRememberedPlaylist();
    // Gives the keyboard focus to the panel whose key hook drives the player.
    void focusKeyTarget();

    // Global hotkeys: the media keys, then the user's list when enabled. The Options dialog
    // calls both around a change of the list, and the single ones for one edited record.
    void registerHotkeys();
    void unregisterHotkeys();
    void registerHotkey(const HotkeyRecord& record);
    void unregisterHotkey(int id);
    // Why global hotkeys cannot work on this desktop (the Options page shows it); empty when
    // they can, or while the desktop has not answered yet.
    std::string hotkeysUnavailableReason() const;

  private:
    // Window creation, in its fixed order.
    bool create();
    void closeSequence();

    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    // Opens the menu bar for the keyboard, as F10 does.
    void openMenuBar();
    // The name the screen reader reads for the focused panel: the state, what plays and where.
    void refreshFocusName();
    void onMenuOpen(wxMenuEvent& event);
    void onIconize(wxIconizeEvent& event);

    void onInstanceMessage(const InstanceMessage& message);
    void onOpenBatchTimer();
    // Command-line paths and paths joining them in the start-up burst, scanned on the worker.
    void scanStartPaths(std::vector<std::string> paths);
    void scanJoinedPaths();
    bool startScanRunning() const;
    void bringToFront();

    void playEntry(int index, bool start);
    void nextEntry(bool start);
    void replaceAndPlay(std::vector<std::string> entries, int startIndex);
    // A dialog's play: once the entry has started, `started` is said (unless the track-change
    // announcement says what started).
    void playFromDialog(std::vector<std::string> entries, std::string started);
    // A failed open arriving while one of our dialogs is modal is said there, not boxed.
    bool sayOpenFailure(const std::string& text);
    void saveSettings();

    void toggleKeyboardHelp();
    void showDeviceMenu();
    void openUrlDialog();
    void jumpToTimeDialog();
    void showTagField(int field);
    void openDocument(bool manual);
    void hideToTray();
    void restoreFromTray();

    // The dialogs, each modal over the window.
    void showOptions(bool audit);
    void showPlaylistManager();
    void showBookmarks();
    void jumpToBookmark(const BookmarkJump& jump);
    void showSongHistory();
    void showScheduler();
    void showRadio();
    void addStreamToFavorites();
    RadioServices radioServices();
    void showPodcasts();
    void showYouTube();
    void showPresetMenu();

    void toggleRecording();
    void addBookmark();
    void startScheduler();
    void onStatusTimer();

    void startDesktopServices();
    void stopDesktopServices();
    void refreshDesktopServices();
    void onHotkeysReadable();
    void startX11Hotkeys();
    bool usingPortalHotkeys() const;
    // The portal takes the whole list at once: changes made together give one new binding.
    void queuePortalBind();
    void bindPortalHotkeys();
    MprisSnapshot mprisSnapshot();
    void notifySeeked();
    void runCommandOnce(int id, long param);
    void afterCommand(int id);

    // Message history, where am I and the sleep timer (main_window_messages.cpp).
    bool runMessageCommand(int id);
    void whereAmI();
    WhereAmIInputs whereAmIInputs();
    void replayMessage(const std::string& text);
    // Hands the announcer the verbosity choices, the tone player and the history.
    void installAnnouncementDelivery();
    // Video (main_window_video.cpp).
    void startVideo();
    MpvEngineConfig videoConfig();
    std::int64_t videoHostWindowId();
    void showVideoLayout(bool video);
    void toggleFullscreen();
    void onFullscreenMouseMove();
    void hideCursorInFullscreen();
    void showVideoPopup();
    bool runVideoCommand(int id);
    void shutDownVideo();
    // Update checks (main_window_updates.cpp).
    void startUpdates();
    // Confirms a start made by the update script and says how an update ended.
    void announceUpdateOutcome();
    bool runUpdateCommand(int id);
    void stopUpdates();

    AppServices& app_;
    PlayerContext ctx_;
    Database database_;
    // Before uiPort_, which reports its boxes to it.
    ModalGate modalGate_;
    WxUiPort uiPort_;
    std::unique_ptr<PlayerEffects> effects_;
    Recorder recorder_;
    std::unique_ptr<SchedulerActions> scheduledPlayer_;
    std::unique_ptr<WxOneShotTimer> scheduleEndTimer_;
    std::unique_ptr<SchedulerRun> scheduler_;
    std::unique_ptr<BackgroundTasks> opener_;
    std::unique_ptr<PlaylistPlayer> playlist_;
    // After playlist_: its results call into the playlist, so it goes first.
    std::unique_ptr<FolderScanJob> scans_;
    std::uint64_t startScanGeneration_ = 0;
    std::vector<std::string> joinPaths_;  // start-up burst arrivals not yet in the playlist
    // What a dialog's play request says when it starts, and which request that is.
    std::string startedText_;
    std::uint64_t startedRequest_ = 0;
    KeyboardHelpMode keyboardHelp_;
    MainMenu menu_;
    wxStatusBar* statusBar_ = nullptr;
    std::unique_ptr<ScreenReaderNotices> notices_;
    wxWindow* keyTarget_ = nullptr;
    wxWindow* videoHost_ = nullptr;
    wxTimer statusTimer_;
    wxTimer schedulerTimer_;
    SteadyClock clock_;
    std::unique_ptr<WxOneShotTimer> batchTimer_;
    std::unique_ptr<OpenBatch> openBatch_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<MprisService> mpris_;
    SleepInhibitor sleepInhibitor_;
    std::unique_ptr<X11Hotkeys> hotkeys_;
    unsigned hotkeyWatch_ = 0;
    std::unique_ptr<PortalHotkeys> portalHotkeys_;
    bool portalProbed_ = false;
    bool portalBindQueued_ = false;
    std::map<int, int> hotkeyCommands_;  // grab id -> command
    // The user's hotkeys as registered; the Options dialog edits it in place.
    HotkeyTable hotkeyTable_;
    // Tags for MPRIS, read again only when the stream or the window title changes.
    engine::Handle mprisTagsStream_ = 0;
    std::string mprisTagsTitle_, mprisTitle_, mprisArtist_, mprisAlbum_;
    std::unique_ptr<MpvVideoEngine> video_;
    VideoFailureRun videoFailures_;
    std::unique_ptr<YouTubePlayer> youTube_;
    std::unique_ptr<WxOneShotTimer> cursorTimer_;
    bool ownVideoWindowSaid_ = false;
    bool created_ = false;
    bool closed_ = false;
    SaveFailureNotice saveFailure_;
    DoublePress whereAmIPress_;
    PlayerSleep sleep_{ctx_, clock_};
    AnnouncementTonePlayer tones_;
    bool altAlone_ = false;     // Alt is down and no other key came with it
    bool titleSpoken_ = false;  // the window title is said once, when the window first appears
    StatusInputs statusInputs_;
    std::unique_ptr<BackgroundTasks> updateTasks_;
    std::unique_ptr<DownloadProgressView> updateProgress_;  // outlives the flow that shows it
    std::unique_ptr<UpdateFlow> updateFlow_;
};

}  // namespace corvellum
