// The transport commands of the main window. Each takes the player context and runs on the UI
// thread; while a video is open most of them go to the video engine.
#pragma once

#include <string>
#include <string_view>

#include "playback/player_context.h"

namespace corvellum {

void PlayerPlay(PlayerContext& ctx);
// Refused with an announcement for a live stream; rewinds by RewindOnPauseMs.
void PlayerPause(PlayerContext& ctx);
// A playing live stream is stopped instead of paused.
void PlayerPlayPause(PlayerContext& ctx);
// A live stream is closed; anything else stops and goes back to its beginning.
void PlayerStop(PlayerContext& ctx);
// More than 3 s in: back to the beginning; else the entry before.
void PlayerPrevious(PlayerContext& ctx);
void PlayerBeginning(PlayerContext& ctx);

// By the current seek unit: seconds, tracks or chapters.
void PlayerSeekBackward(PlayerContext& ctx);
void PlayerSeekForward(PlayerContext& ctx);

// The text the Jump to Time box opens with: the position as "m:ss" or "h:mm:ss".
std::string JumpToTimeInitialText(const PlayerContext& ctx);
// Seeks to the typed time; text that does not read as a time does nothing.
void PlayerJumpToTime(PlayerContext& ctx, std::string_view text);

// Off, track, all; announced and saved at once.
void PlayerCycleRepeatMode(PlayerContext& ctx);

// With nothing loaded (no stream, no video, no open under way) a key that acts on what plays
// says "Nothing playing" rather than nothing; true when it did.
bool PlayerSayIfNothingLoaded(PlayerContext& ctx);

// The time, "Buffering..." while data is awaited, or "Nothing playing".
void PlayerSpeakElapsed(PlayerContext& ctx);
void PlayerSpeakRemaining(PlayerContext& ctx);
void PlayerSpeakTotal(PlayerContext& ctx);

}  // namespace corvellum
