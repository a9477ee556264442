// The Playlist Manager: the playlist as numbered rows to play, reorder, delete, paste into and
// save, all from the keyboard. Modal over the main window.
#pragma once

#include <wx/window.h>

#include <functional>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

namespace corvellum {

struct PlaylistManagerServices {
    Playlist& playlist;
    const Settings& settings;  // PlaylistFollow
    UiPort& ui;                // clipboard and the save picker
    Announcer& announcer;
    // Plays playlist entry `row` with playback started (Enter or a double-click).
    std::function<void(int row)> playEntry;
};

void ShowPlaylistManagerDialog(wxWindow* parent, PlaylistManagerServices services);

// Called after a new playlist entry started playing: the open Playlist Manager, if any, moves
// its selection to that entry (when following is on). Does nothing while it is closed.
void NotifyPlaylistManagerEntryStarted();

}  // namespace corvellum
