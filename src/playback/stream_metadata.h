// In-stream metadata of internet radio: the song history and the spoken song change.
#pragma once

#include <string_view>

#include "playback/player_context.h"

namespace corvellum {

// A station sent new metadata: records the stream title in the song history, announces it when
// the TrackChange speech setting is on, and refreshes the window title.
void PlayerStreamMetaChanged(PlayerContext& ctx);

// Stores the title unless it is empty, the database is closed or it repeats the newest one.
void RecordSong(PlayerContext& ctx, std::string_view title);

}  // namespace corvellum
