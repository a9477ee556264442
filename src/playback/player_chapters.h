// The chapter list of the open media: loading it from tags, and moving between chapters.
#pragma once

#include "engine/engine.h"
#include "playback/player_context.h"

namespace corvellum {

// Replaces the chapter list with the source's tag chapters, unless keepChapters asks to keep a
// list supplied with the media (the flag is then cleared).
void LoadPlayerChapters(PlayerContext& ctx, engine::Handle source);

// To the first chapter starting more than half a second after the position, announced.
void PlayerNextChapter(PlayerContext& ctx);
// To the start of the current chapter, or to the one before when within 3 s of that start.
void PlayerPreviousChapter(PlayerContext& ctx);

}  // namespace corvellum
