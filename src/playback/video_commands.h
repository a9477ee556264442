// The Video menu's commands and what the video engine reports, on the UI thread. The commands act
// only while a video is the current media.
#pragma once

#include <string>

#include "playback/player_context.h"

namespace corvellum {

void PlayerVideoCycleSubtitles(PlayerContext& ctx);
void PlayerVideoSubtitlesOff(PlayerContext& ctx);
void PlayerVideoLoadSubtitle(PlayerContext& ctx, const std::string& path);
void PlayerVideoCycleAudioTrack(PlayerContext& ctx);
void PlayerVideoCycleAspect(PlayerContext& ctx);
void PlayerVideoScreenshot(PlayerContext& ctx);

// Loads that failed one after the other; a file that opens or ends clears it.
struct VideoFailureRun {
    int count = 0;
};

// Takes one report of the video engine. True when the playlist should move on (the window then
// runs Next as for any end of file): at the end of a video, and after a failed load while other
// entries remain and not every entry has failed in a row.
bool PlayerOnVideoEvent(PlayerContext& ctx, VideoEvent event, VideoFailureRun& failures);

}  // namespace corvellum
