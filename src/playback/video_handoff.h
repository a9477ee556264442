// Handing a video file or a YouTube link to the video engine.
#pragma once

#include <string>

#include "playback/player_context.h"

namespace corvellum {

bool HandOffVideoFile(PlayerContext& ctx, const std::string& path);
bool HandOffVideoUrl(PlayerContext& ctx, const std::string& url);

}  // namespace corvellum
