/*
 * Builds the main window's menu bar from command ids and untranslated labels, where the text after
 * a tab is the shortcut shown. MakeMenu turns item lists into menus, and LabelGtkAccepts drops the
 * arrow-key hints that GTK refuses. The Recent Files submenu is made empty and kept in MainMenu.
 * RebuildRecentFilesMenu empties it and fills it again from the recent list.
 */
#include "ui/main_menu.h"

#include "i18n/translate.h"
#include "shell/command_ids.h"
#include "ui/logic/recent_menu.h"

namespace corvellum {

namespace {

// One menu entry, a command id with its string-table label; id 0 marks a separator, so no command
// can use 0.
struct Item {
    int id;  // 0: separator
    const char* text;
};

// Items are appended in list order; the new menu belongs to the caller until it is appended to a
// bar or a parent menu.
wxMenu* MakeMenu(std::initializer_list<Item> items) {
    auto* menu = new wxMenu;
    for (const Item& item : items) {
        if (item.id == 0) {
            menu->AppendSeparator();
        } else {
            menu->Append(item.id, wxString::FromUTF8(item.text));
        }
    }
    return menu;
}

// GTK takes no arrow key without a modifier as a menu accelerator, and wx prints a debug line
// for each such label. Those items keep their label without the key (the key map still acts on
// it); they are translated here, since the translation rows are keyed on the full text.
wxString LabelGtkAccepts(const char* text) {
    // For example, with "Seek &Backward\tLeft" the key is "Left", so the translated label comes
    // back without its "\tLeft".
    const wxString full = wxString::FromUTF8(text);
    const wxString key = full.AfterLast('\t');
    // AfterLast gives the whole string when there is no tab, so the tab check keeps a bare label
    // such as "Left" from being taken for a key.
    if (full.Find('\t') == wxNOT_FOUND ||
        (key != "Left" && key != "Right" && key != "Up" && key != "Down")) {
        // Labels GTK accepts stay untranslated here; TranslateMenu translates them later by their
        // full text.
        return full;
    }
    const wxString translated = wxString::FromUTF8(Translate(text));
    // A translation without a tab is taken whole; otherwise only the part before its last tab is
    // kept.
    return translated.Find('\t') == wxNOT_FOUND ? translated : translated.BeforeLast('\t');
}

}  // namespace

MainMenu BuildMainMenu() {
    MainMenu result;
    result.bar = new wxMenuBar;

    wxMenu* file = MakeMenu({{cmd::kOpenFiles, "&Open...\tCtrl+O"},
                             {cmd::kAddFolder, "Add &Folder...\tCtrl+Shift+O"},
                             {cmd::kPlaylistManager, "&Playlist...\tCtrl+P"},
                             {cmd::kOpenUrl, "Open &URL...\tCtrl+U"},
                             {cmd::kPasteFromClipboard, "Paste from clip&board\tCtrl+V"},
                             {cmd::kYouTube, "&YouTube...\tCtrl+Y"},
                             {cmd::kRadio, "&Radio...\tCtrl+R"},
                             {cmd::kAddStreamToFavorites, "&Add Stream to Favorites...\tCtrl+D"},
                             {cmd::kPodcasts, "&Podcasts...\tCtrl+Shift+P"},
                             {cmd::kSchedule, "&Schedule...\tCtrl+S"},
                             {cmd::kSongHistory, "Song &History...\tCtrl+Shift+H"}});
    // It is filled from an empty list here; the window fills it again from its recent files each
    // time the File menu or this submenu opens.
    result.recentFiles = new wxMenu;
    RebuildRecentFilesMenu(result.recentFiles, {});
    file->AppendSubMenu(result.recentFiles, wxString::FromUTF8("Recent &Files"));
    file->Append(cmd::kHideToTray, wxString::FromUTF8("&Hide to Tray\tCtrl+H"));
    file->Append(cmd::kOptions, wxString::FromUTF8("O&ptions...\tCtrl+,"));
    file->Append(cmd::kExit, wxString::FromUTF8("E&xit\tAlt+F4"));
    result.bar->Append(file, wxString::FromUTF8("&File"));

    wxMenu* playback = MakeMenu({{cmd::kPlay, "&Play\tX"},
                                 {cmd::kPause, "Pa&use\tC"},
                                 {cmd::kPlayPause, "Play/Pause\tSpace"},
                                 {cmd::kStop, "&Stop\tV"},
                                 {cmd::kPrevious, "P&revious\tZ"},
                                 {cmd::kNext, "&Next\tB"}});
    // Shuffle is a check item, so the window can tick it to match the shuffle setting.
    playback->AppendCheckItem(cmd::kShuffle, wxString::FromUTF8("S&huffle\tH"));
    playback->Append(cmd::kRepeat, wxString::FromUTF8("R&epeat\tE"));
    // Only the four arrow-key items lose their hint; the others in this loop pass through
    // LabelGtkAccepts unchanged.
    for (const Item& item :
         {Item{cmd::kSeekBackward, "Seek &Backward\tLeft"},
          Item{cmd::kSeekForward, "Seek &Forward\tRight"},
          Item{cmd::kBeginning, "&Beginning\tHome"}, Item{cmd::kJumpToTime, "&Jump to Time...\tJ"},
          Item{cmd::kVolumeUp, "Volume &Up\tUp"}, Item{cmd::kVolumeDown, "Volume &Down\tDown"},
          Item{cmd::kSpeakElapsed, "Speak &Elapsed\tCtrl+Shift+E"},
          Item{cmd::kSpeakRemaining, "Speak &Remaining\tCtrl+Shift+R"},
          Item{cmd::kSpeakTotal, "Speak &Total\tCtrl+Shift+T"}}) {
        playback->Append(item.id, LabelGtkAccepts(item.text));
    }
    result.bar->Append(playback, wxString::FromUTF8("&Playback"));

    result.bar->Append(MakeMenu({{cmd::kFullscreen, "&Fullscreen\tF11"},
                                 {cmd::kCycleSubtitles, "Cycle &Subtitles"},
                                 {cmd::kLoadSubtitleFile, "&Load Subtitle File..."},
                                 {cmd::kSubtitlesOff, "Subtitles &Off"},
                                 {cmd::kCycleAudioTrack, "Cycle &Audio Track"},
                                 {cmd::kCycleAspectRatio, "Cycle Aspect &Ratio"},
                                 {cmd::kScreenshot, "Take Scr&eenshot"}}),
                       wxString::FromUTF8("&Video"));

    result.bar->Append(MakeMenu({{cmd::kManual, "&Manual\tF1"},
                                 {cmd::kReadme, "&Readme"},
                                 {cmd::kCheckForUpdates, "Check for &Updates..."},
                                 {cmd::kLoadedPlugins, "&Loaded Plugins..."},
                                 {cmd::kTestYouTubePlayback, "&Test YouTube playback"},
                                 {cmd::kClearYouTubeCache, "C&lear YouTube cache..."},
                                 {cmd::kAuditDialogLayout, "Audit dialog &layout..."},
                                 {cmd::kAbout, "&About Corvellum..."}}),
                       wxString::FromUTF8("&Help"));
    return result;
}

void RebuildRecentFilesMenu(wxMenu* recentMenu, const std::vector<std::string>& recentFiles) {
    if (!recentMenu) return;
    // The first position is removed until none remain; Destroy deletes each item.
    while (recentMenu->GetMenuItemCount() > 0) {
        recentMenu->Destroy(recentMenu->FindItemByPosition(0));
    }
    for (const RecentMenuItem& item : RecentMenuItems(recentFiles)) {
        // An item with id 0 is shown as a disabled line that runs no command.
        if (item.id == 0) {
            // wx needs an id for every item; this one is never enabled.
            recentMenu->Append(wxID_ANY, wxString::FromUTF8(item.label))->Enable(false);
        } else {
            // A file name is not a string-table key: it is appended as it is, "&" included,
            // so doubling keeps it from turning into a mnemonic beyond the number's.
            wxString label = wxString::FromUTF8(item.label);
            // The label is taken as a number, a space, then the name. With no space, Find gives
            // -1, and the cast plus one makes 0, so the whole label is treated as the name.
            const int space = label.Find(' ');
            wxString name = label.Mid(static_cast<size_t>(space) + 1);
            // For example, "1 A&B.mp3" becomes "1 A&&B.mp3", so only an "&" in the number part can
            // act as a mnemonic.
            name.Replace("&", "&&");
            recentMenu->Append(item.id, label.Left(static_cast<size_t>(space) + 1) + name);
        }
    }
}

}  // namespace corvellum
