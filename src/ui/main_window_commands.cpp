// The command dispatch of the main window and the small commands it owns itself.
#include <gtk/gtk.h>
#include <wx/menu.h>

#include "common/log.h"
#include "common/paths.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/audio_output.h"
#include "playback/player_feedback.h"
#include "playback/player_volume.h"
#include "playback/playlist_play_commands.h"
#include "playback/seek_units.h"
#include "playback/tag_channel.h"
#include "playback/transport.h"
#include "shell/command_ids.h"
#include "ui/logic/desktop_open.h"
#include "ui/logic/doc_files.h"
#include "ui/logic/startup_playlist.h"
#include "ui/logic/url_input.h"
#include "ui/main_window.h"
#include "ui/tag_window.h"
#include "ui/text_prompt_dialog.h"

namespace corvellum {

namespace {

// Commands 260..269 speak and 270..279 show a field; the order of the fields differs.
TagField SpokenField(int id) {
    // The table is indexed by the offset from kSpeakFilename, so its order must follow the command
    // ids: kSpeakFilename + 2 speaks the artist. Only the range check in runCommandOnce keeps the
    // index inside the ten entries.
    static constexpr TagField kFields[] = {TagField::Filename, TagField::Title,   TagField::Artist,
                                           TagField::Album,    TagField::Year,    TagField::Track,
                                           TagField::Genre,    TagField::Comment, TagField::Bitrate,
                                           TagField::Duration};
    return kFields[id - cmd::kSpeakFilename];
}

TagField ShownField(int id) {
    // Here the title comes first and the filename last, so kShowTitle + 9 shows the filename.
    // showTagField is reached only through the kShowTitle..kShowFilename range check.
    static constexpr TagField kFields[] = {TagField::Title,   TagField::Artist,  TagField::Album,
                                           TagField::Year,    TagField::Track,   TagField::Genre,
                                           TagField::Comment, TagField::Bitrate, TagField::Duration,
                                           TagField::Filename};
    return kFields[id - cmd::kShowTitle];
}

}  // namespace

void MainWindow::postCommand(int id, long param) {
    // CallAfter queues the call on the wx event loop. Because it goes through runCommand, the
    // closed_ check is made when the command runs, not when it was posted.
    CallAfter([this, id, param] { runCommand(id, param); });
}

void MainWindow::runCommand(int id, long param) {
    // A command that closes the window, such as an exit through Close(true), sets closed_ on the
    // way. afterCommand is then skipped, so no follow-up work runs on a closed window.
    if (closed_) return;
    runCommandOnce(id, param);
    if (!closed_) afterCommand(id);
}

void MainWindow::runCommandOnce(int id, long param) {
    PlayerContext& c = ctx_;
    // The switch holds only the commands this file owns. An id it does not know breaks out to the
    // chain of handlers and id ranges below.
    switch (id) {
        case cmd::kExit:
        case cmd::kTrayExit:
            Close(true);
            return;
        case cmd::kOpenUrl:
            openUrlDialog();
            return;
        case cmd::kHideToTray:
            hideToTray();
            return;
        case cmd::kReadme:
            openDocument(false);
            return;
        case cmd::kManual:
            openDocument(true);
            return;
        case cmd::kToggleKeyboardHelp:
            toggleKeyboardHelp();
            return;
        case cmd::kOptions:
            showOptions(false);
            return;
        case cmd::kAuditDialogLayout:
            showOptions(true);
            return;
        case cmd::kPlaylistManager:
            showPlaylistManager();
            return;
        case cmd::kSongHistory:
            showSongHistory();
            return;
        case cmd::kBookmarksManager:
            showBookmarks();
            return;
        case cmd::kSchedule:
            showScheduler();
            return;
        case cmd::kRadio:
            showRadio();
            return;
        case cmd::kAddStreamToFavorites:
            addStreamToFavorites();
            return;
        case cmd::kPodcasts:
            showPodcasts();
            return;
        case cmd::kYouTube:
            showYouTube();
            return;
        case cmd::kEffectPresetsMenu:
            showPresetMenu();
            return;

        case cmd::kPlayPause:
            PlayerPlayPause(c);
            return;
        case cmd::kStop:
            // PlayerSayIfNothingLoaded speaks when there is nothing to stop and returns true. In
            // that case the stop (or the pause below) is skipped.
            if (!PlayerSayIfNothingLoaded(c)) PlayerStop(c);
            return;
        case cmd::kPrevious:
            PlayerPrevious(c);
            return;
        case cmd::kNext:
            // With the default param of 0, the next entry also starts playing. Any nonzero param
            // moves to the next entry without starting it.
            nextEntry(param == 0);
            return;
        case cmd::kPlay:
            PlayerPlay(c);
            return;
        case cmd::kPause:
            if (!PlayerSayIfNothingLoaded(c)) PlayerPause(c);
            return;
        case cmd::kBeginning:
            PlayerBeginning(c);
            return;
        case cmd::kJumpToTime:
            jumpToTimeDialog();
            return;
        case cmd::kSeekBackward:
            PlayerSeekBackward(c);
            return;
        case cmd::kSeekForward:
            PlayerSeekForward(c);
            return;
        case cmd::kVolumeUp:
            PlayerVolumeUp(c);
            return;
        case cmd::kVolumeDown:
            PlayerVolumeDown(c);
            return;
        case cmd::kMute:
            PlayerToggleMute(c);
            return;
        case cmd::kRepeat:
            PlayerCycleRepeatMode(c);
            return;
        case cmd::kSpeakElapsed:
            PlayerSpeakElapsed(c);
            return;
        case cmd::kSpeakRemaining:
            PlayerSpeakRemaining(c);
            return;
        case cmd::kSpeakTotal:
            PlayerSpeakTotal(c);
            return;
        case cmd::kShuffle:
            PlaylistToggleShuffle(*playlist_);
            return;
        case cmd::kOpenFiles:
            PlaylistOpenFiles(*playlist_, scans_.get());
            return;
        case cmd::kAddFolder:
            PlaylistAddFolder(*playlist_, scans_.get());
            return;
        case cmd::kPasteFromClipboard:
            PlaylistPaste(*playlist_, scans_.get());
            return;
        case cmd::kPreviousSeekUnit:
            PlayerChangeSeekUnit(c, -1);
            return;
        case cmd::kNextSeekUnit:
            PlayerChangeSeekUnit(c, +1);
            return;
        case cmd::kAnnounceSeekUnit:
            PlayerAnnounceSeekUnit(c);
            return;
        case cmd::kSpeakTitleTagAlias:
            SpeakTagField(c, TagField::Title);
            return;
        case cmd::kAudioDeviceMenu:
            showDeviceMenu();
            return;

        case cmd::kToggleRecording:
            toggleRecording();
            return;
        case cmd::kAddBookmark:
            addBookmark();
            return;

        case cmd::kRestoreFromTray:
            restoreFromTray();
            return;
        case cmd::kToggleTray:
            // The window's visibility picks the direction, so one key both hides to the tray and
            // brings the window back.
            if (IsShown()) {
                hideToTray();
            } else {
                restoreFromTray();
            }
            return;
        default:
            break;
    }
    // Each handler returns true when it took the id, and the chain stops at the first one that
    // does. The order decides which handler wins if two claim the same id.
    if (runVideoCommand(id)) return;
    if (effects_->runCommand(id)) return;
    if (runMessageCommand(id)) return;
    if (runUpdateCommand(id)) return;
    if (id >= cmd::kSpeakFilename && id <= cmd::kSpeakDuration) {
        // kSpeakFilename + 1 reaches SpokenField as offset 1 and speaks the title.
        SpeakTagField(c, SpokenField(id));
    } else if (id >= cmd::kShowTitle && id <= cmd::kShowFilename) {
        showTagField(id);
    } else if (id >= cmd::kAudioDeviceFirst && id <= cmd::kAudioDeviceLast) {
        // The offset from kAudioDeviceFirst is the engine's device index, which is what
        // showDeviceMenu adds to kAudioDeviceFirst. The title and status bar are refreshed at once
        // after the switch.
        PlayerSwitchDevice(c, id - cmd::kAudioDeviceFirst);
        refreshTitle();
        refreshStatusBar();
    } else if (id >= cmd::kRecentFileFirst && id <= cmd::kRecentFileLast) {
        const auto index = static_cast<std::size_t>(id - cmd::kRecentFileFirst);
        // The recent list can be shorter than the id range. A menu id past its end does nothing
        // instead of reading outside the vector.
        if (index < playlist_->recentFiles.size()) {
            replaceAndPlay({playlist_->recentFiles[index]}, 0);
        }
    } else {
        // The commands of dialogs and engines that are not part of this program yet.
        LogWriteF("CMD", "command %d has no action yet", id);
    }
}

void MainWindow::toggleKeyboardHelp() {
    // toggle() flips the keyboard help mode and returns the text that is announced for it.
    app_.announcer->announce(keyboardHelp_.toggle(), true);
}

void MainWindow::openUrlDialog() {
    TextPrompt prompt;
    prompt.title = "Open URL";
    prompt.label = "Enter stream &URL (http/https):";
    prompt.maxLength = kMaxUrlUnits;
    prompt.name = "open_url";
    if (auto clip = uiPort_.clipboardText()) {
        // The prompt is prefilled only when UrlFromClipboard finds a URL in the clipboard text;
        // otherwise it opens empty.
        if (auto url = UrlFromClipboard(*clip)) prompt.initialText = *url;
    }
    const std::optional<std::string> typed = AskText(this, prompt);
    // Cancelling the prompt gives no value and leaves the playlist untouched.
    if (!typed) return;
    const std::string url = TakeUrlInput(*typed);
    // An empty result from TakeUrlInput means nothing usable was typed. Otherwise the playlist
    // becomes that single URL and starts at entry 0.
    if (!url.empty()) replaceAndPlay({url}, 0);
}

void MainWindow::jumpToTimeDialog() {
    TextPrompt prompt;
    prompt.title = "Jump to Time";
    prompt.label = "Enter &time (mm:ss or hh:mm:ss):";
    // The prompt opens with text derived from the player context, so the user edits a time instead
    // of typing it from scratch.
    prompt.initialText = JumpToTimeInitialText(ctx_);
    prompt.name = "jump_to_time";
    if (const std::optional<std::string> typed = AskText(this, prompt)) {
        PlayerJumpToTime(ctx_, *typed);
        // The status bar is redrawn right after the jump, without waiting for the status timer.
        refreshStatusBar();
    }
}

void MainWindow::showTagField(int id) {
    const TagField field = ShownField(id);
    ShowTagWindow(this, std::string(TagFieldCaption(field)), ShownPlayerTagField(ctx_, field));
}

void MainWindow::openDocument(bool manual) {
    const auto folder = ProgramFolder();
    // The manual is looked up for the current language; the readme is a single file in the program
    // folder.
    const auto file = manual ? ManualFile(folder, CurrentLanguage()) : ReadmeFile(folder);
    // A message box is shown only when the desktop could not open the file.
    if (OpenWithDesktop(file)) return;
    if (manual) {
        uiPort_.showMessage(Translate("Could not open the manual. Make sure the docs folder is "
                                      "present alongside Corvellum.exe."),
                            Translate("Manual"), MessageIcon::kWarning, MessageButtons::kOk);
    } else {
        uiPort_.showMessage(Translate("Could not open readme.txt. Make sure the docs folder is "
                                      "present alongside Corvellum.exe."),
                            Translate("Readme"), MessageIcon::kWarning, MessageButtons::kOk);
    }
}

void MainWindow::showDeviceMenu() {
    // The list comes from a fetch on a worker (the sound server may stall): the menu shows the
    // last list at once and a new fetch keeps it current; before the first list has arrived,
    // the menu opens when it does.
    if (KnownOutputDevices().empty()) {
        // With no list known yet, only a fetch is started. Its callback reopens the menu only if
        // the fetch brought devices, so an empty answer ends quietly instead of fetching again and
        // again.
        RefreshOutputDevices(ctx_, [this] {
            if (!KnownOutputDevices().empty()) showDeviceMenu();
        });
        return;
    }
    // The list is copied before the refresh starts, so the menu is built from one fixed list while
    // the new fetch runs.
    const std::vector<engine::DeviceInfo> devices = KnownOutputDevices();
    RefreshOutputDevices(ctx_);
    wxMenu popup;
    // Popup ids start at 1: wx keeps 5000..5999 for its own stock ids.
    std::vector<int> indexOfItem{0};
    int checkedId = 1;
    for (const engine::DeviceInfo& device : devices) {
        // Disabled devices and indexes below 1 never get an item.
        if (!device.enabled || device.index < 1) continue;
        const int itemId = static_cast<int>(indexOfItem.size());
        indexOfItem.push_back(device.index);
        popup.AppendCheckItem(itemId, wxString::FromUTF8(device.name));
        const int inUse = ctx_.state.deviceIndex;
        // A deviceIndex of -1 means no device was chosen, so the default device gets the check.
        // For example, inUse -1 and a device with isDefault set means that device is checked.
        const bool checked = device.index == inUse || (inUse == -1 && device.isDefault);
        popup.Check(itemId, checked);
        if (checked) checkedId = itemId;
    }
    // Opened from the keyboard, a GTK menu has no item selected: the screen reader would say
    // only "menu". The device in use is selected, so it is what is read first.
    popup.Bind(wxEVT_MENU_OPEN, [&popup, checkedId](wxMenuEvent& event) {
        // Skip lets wx go on with its own handling of the open event.
        event.Skip();
        if (wxMenuItem* item = popup.FindItem(checkedId); item && popup.m_menu) {
            gtk_menu_shell_select_item(GTK_MENU_SHELL(popup.m_menu), item->GetMenuItem());
        }
    });
    // A size of 1 means only the placeholder is left: no device passed the filter.
    if (indexOfItem.size() == 1) {
        app_.announcer->announce(Translate("No audio devices found"), true);
        return;
    }
    const bool hidden = !IsShown();
    // A window hidden in the tray is shown and raised for the popup, then hidden again afterwards,
    // so the tray state is kept.
    if (hidden) Show();
    Raise();
    const int chosen = GetPopupMenuSelectionFromUser(popup);
    // Cancelling yields no positive id. The upper bound keeps the lookup inside indexOfItem.
    if (chosen > 0 && chosen < static_cast<int>(indexOfItem.size())) {
        // This goes back through runCommand, into the audio device range above, with the chosen
        // device's engine index.
        runCommand(cmd::kAudioDeviceFirst + indexOfItem[static_cast<std::size_t>(chosen)]);
    }
    if (hidden) Hide();
}

}  // namespace corvellum
