// Position and length of what plays, in seconds of the source's own timeline, and the seeks
// every other command builds on.
#pragma once

#include <string_view>

#include "audio/tempo_processor.h"
#include "playback/player_context.h"

namespace corvellum {

// The tempo processor when a playing stream exists and the processor is active; else null.
TempoProcessor* ActiveProcessor(const PlayerContext& ctx);

// The video engine's position for a video, the processor's for a stream, else 0.
double PlayerCurrentPosition(const PlayerContext& ctx);
// The processor's length, 0 without a stream or for a live stream.
double PlayerLength(const PlayerContext& ctx);

// Moves the processor to a time without checks and drops what the output had queued, so the
// new position is heard at once. Nothing without an active processor.
void SetPlayPosition(PlayerContext& ctx, double seconds);

// By an offset, clamped to 0..length; does nothing while opening, while an entry is being
// played, or for a stream of unknown length. A stream that vanished under the player is
// treated as closed.
void PlayerSeekRelative(PlayerContext& ctx, double seconds);
// To a time, clamped to 0..length.
void PlayerSeekAbsolute(PlayerContext& ctx, double seconds);

// Stores the position of a long file (RememberPosMinutes) for the entry in the database.
void SavePlayerPosition(PlayerContext& ctx, std::string_view entry);

}  // namespace corvellum
