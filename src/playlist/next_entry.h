// Which entry Next and a move by tracks go to; the player then plays it.
#pragma once

#include <optional>

#include "playlist/playlist.h"
#include "playlist/random_source.h"

namespace corvellum {

struct NextEntryRules {
    int repeatMode = 0;  // 0 off, 1 track, 2 all
    bool shuffle = false;
};

// The entry after the current one: the same one with repeat track, a random other one with
// shuffle (shuffle never reaches an end), entry 0 after the last with repeat all. Nothing
// when the list is empty or has ended (the player then stops).
std::optional<int> ChooseNextEntry(const Playlist& playlist, const NextEntryRules& rules,
                                   const RandomSource& random);

// currentIndex + count, clamped to the list; nothing when the list is empty or the target is
// the current entry.
std::optional<int> MoveByTracksTarget(const Playlist& playlist, int count);

}  // namespace corvellum
