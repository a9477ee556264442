// Everything the player commands work on. The window builds one context, fills the ports and
// hooks, and calls the commands with it from the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/announcer.h"
#include "common/background_tasks.h"
#include "common/dispatcher.h"
#include "common/ui_port.h"
#include "playback/effect_chain_port.h"
#include "playback/player_state.h"
#include "playback/video_port.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "storage/database.h"

namespace corvellum {

// Calls out of the player into the window and the playlist model. Every hook is optional; an
// empty one does nothing.
struct PlayerHooks {
    // Window title and status bar after a change of what plays.
    std::function<void()> refreshTitle;
    std::function<void()> refreshStatusBar;
    // The playlist model: play entry index (paused at once unless start), next entry, and a
    // move by several tracks. Without them the player opens entries itself, without the
    // skip-on-failure rule.
    std::function<void(int index, bool start)> playEntry;
    // Previous: plays index, skipping backwards over entries that fail.
    std::function<void(int index)> playEntryBackward;
    std::function<void(bool start)> nextEntry;
    std::function<void(int count)> moveByTracks;
    // Writes the settings file now.
    std::function<void()> saveSettings;
    // Shows or hides the video host and fits the main window to audio (500 x 150) or video.
    std::function<void(bool video)> showVideoLayout;
    // Entries whose position is kept whatever their length and the remember setting (podcast
    // episodes, so a listener finds where each one was left).
    std::function<bool(std::string_view entry)> keepsPosition;
    // Takes a YouTube watch link before the video engine would (cached audio, or the stream
    // while the audio is fetched). True when it took the link: it then owns `done` and calls it
    // as an open would.
    std::function<bool(const std::string& url, std::function<void(bool)>& done)> openYouTube;
    // An open that failed on the worker comes back after the keys that asked for it. True when
    // the window said the text instead of showing a box (a dialog has the user's keys: a box
    // would take the keys already typed and hand the focus elsewhere when dismissed).
    std::function<bool(const std::string& text)> sayOpenFailure;
};

struct PlayerContext {
    PlayerState state;
    Playlist playlist;
    Settings settings;
    Database* database = nullptr;
    Announcer* announcer = nullptr;
    UiPort* ui = nullptr;
    // Engine callbacks post to the UI thread through it; without one they are dropped.
    Dispatcher* dispatcher = nullptr;
    // Null until the audio layer provides it: volume and mute then go to the stream's volume
    // attribute.
    EffectChainPort* effects = nullptr;
    // Null while no video engine exists: video files are refused with a message.
    VideoPort* video = nullptr;
    // Where the slow half of every open runs; null runs it inline on the calling thread.
    BackgroundTasks* opener = nullptr;
    PlayerHooks hooks;
};

}  // namespace corvellum
