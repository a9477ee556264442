// Turning a path or a URL into something that plays.
#pragma once

#include <string>

#include "playback/player_context.h"

namespace corvellum {

// A local file (URLs are handed to PlayerOpenUrl, video files to the video engine). True when
// something now plays. Failures are shown in a box only while the playlist holds fewer than two
// entries; a longer playlist moves on silently.
bool PlayerOpenFile(PlayerContext& ctx, const std::string& path);

// An http(s) stream or a YouTube link. With silent, connection failures are not shown.
bool PlayerOpenUrl(PlayerContext& ctx, const std::string& url, bool silent);

// Makes entry `index` of the playlist current and opens it; false for an index outside the
// list or when it cannot be opened. The playlist model builds play entry on it.
bool PlayerOpenEntry(PlayerContext& ctx, int index);

}  // namespace corvellum
