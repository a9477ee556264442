// The units the seek keys move by: twelve time and track units chosen in the options, and the
// chapter unit.
#pragma once

#include <string>

#include "playback/player_context.h"

namespace corvellum {

inline constexpr int kChapterSeekUnit = 12;

struct SeekUnit {
    double amount;      // seconds, or entries for a track unit
    const char* label;  // as announced (translated when spoken)
    bool tracks;        // moves through the playlist
};

// Units 0..11; a unit outside that range has no entry.
const SeekUnit* FindSeekUnit(int index);

// Enabled in the settings, and for a track unit a playlist of two entries or more; the chapter
// unit when chapter seeking is on and the media has chapters.
bool IsSeekUnitAvailable(const PlayerContext& ctx, int index);

// The announced label of a unit: "1 chapter" for the chapter unit.
std::string SeekUnitLabel(int index);

// Steps to the next available unit in direction (-1 or +1) without wrapping, and announces
// the unit that is then current.
void PlayerChangeSeekUnit(PlayerContext& ctx, int direction);
void PlayerAnnounceSeekUnit(PlayerContext& ctx);

}  // namespace corvellum
