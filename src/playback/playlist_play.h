// The playlist model on top of the player: play entry with its skip-on-failure rule, Next with
// shuffle and repeat, and moves by several tracks. InstallPlaylistHooks routes the player's own
// calls (end of stream, Previous, track seeks) here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/player_context.h"
#include "playlist/random_source.h"

namespace corvellum {

// Failing entries play entry tries in a row before it gives up.
inline constexpr int kMaxEntryTries = 10;

// Calls out to the window; each is optional.
struct PlaylistPlayerHooks {
    // An entry started (the Playlist Manager's selection follows it).
    std::function<void(int index)> entryStarted;
    // The recent files changed (the menu is rebuilt).
    std::function<void()> recentFilesChanged;
    // Shuffle was toggled (the menu's check mark).
    std::function<void(bool on)> shuffleChanged;
};

// What the model keeps besides the player context. Lives as long as the window; the context
// must outlive it.
struct PlaylistPlayer {
    explicit PlaylistPlayer(PlayerContext& context, RandomSource source = ClockSeededRandom())
        : ctx(context), random(std::move(source)) {}

    PlayerContext& ctx;
    RandomSource random;
    // Most recent first; every entry that opens moves to the front.
    std::vector<std::string> recentFiles;
    PlaylistPlayerHooks hooks;
    // Counts play requests; a failing open of an older one does not move on to its next entry.
    std::uint64_t playRequests = 0;
    // The next entry opened ahead for a seamless change (gapless_ahead.h).
    std::shared_ptr<struct GaplessAhead> gapless;
};

// Opens entry `index` (paused at once unless start). A failing entry moves on to the next one,
// at most kMaxEntryTries entries, silently when the list holds two entries or more. Ignored
// for an index outside the list and while the window's thread is inside this very call; an
// open still pending on the worker is superseded (the last request wins).
void PlaylistPlayEntry(PlaylistPlayer& player, int index, bool start);
// Previous: the same, but a failing entry moves on to the one before it. A run of failures is
// announced ("Skipped 2 files that cannot be played"), and so is running off either end.
void PlaylistPlayEntryBackward(PlaylistPlayer& player, int index);

// The Next key and the end of an entry: repeat track, shuffle, then the following entry;
// past the last one repeat all goes back to the first, otherwise playback stops.
void PlaylistNextEntry(PlaylistPlayer& player, bool start);

// Plays currentIndex + count, clamped to the list, unless that is the current entry.
void PlaylistMoveByTracks(PlaylistPlayer& player, int count);

// What an entry that started says and updates (recent files, the manager's selection, the
// track-change announcement), for an entry that took over without an open.
void PlaylistAnnounceStarted(PlaylistPlayer& player);

// Points the context's playEntry, playEntryBackward, nextEntry and moveByTracks hooks at this
// model.
void InstallPlaylistHooks(PlaylistPlayer& player);

}  // namespace corvellum
