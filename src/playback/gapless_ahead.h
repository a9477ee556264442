// Gapless playback: shortly before a local file ends, the playlist's next entry is opened on
// the open executor and queued behind the playing stream, which goes on with it from the
// following sample. When the first sample of the new entry is heard, the player takes it over
// as if the end of stream had moved on to it: the old entry's position is saved, the new entry
// becomes current and is announced.
#pragma once

#include "playback/playlist_play.h"

namespace corvellum {

// Within this many seconds of the end the next entry is opened.
inline constexpr double kGaplessAheadSeconds = 5.0;

// Called periodically on the window's thread (the status timer): starts the next entry's open
// when the current one is near its end and nothing forbids a seamless change.
void GaplessTick(PlaylistPlayer& player);
// A user command (next, previous, open, stop) supersedes the queued entry: it is dropped.
void GaplessCancel(PlaylistPlayer& player);
// The entry queued behind the playing stream, -1 when there is none (yet).
int GaplessQueuedIndex(const PlaylistPlayer& player);

}  // namespace corvellum
