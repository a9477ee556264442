// Taking down what plays, shared by both openers, stop and the output switch.
#pragma once

#include "playback/player_context.h"

namespace corvellum {

// Removes the end sync and the effects, stops and frees the playing stream, removes the source's
// syncs and frees the source, and releases the tempo processor (which frees a source it owns).
// Afterwards no handle of the state is set.
void ReleasePlayback(PlayerContext& ctx);

// Attaches the effect chain to the playing stream, or without one applies volume and mute to
// the stream's volume attribute.
void AttachPlayerEffects(PlayerContext& ctx);

}  // namespace corvellum
