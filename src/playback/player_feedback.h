// How the player talks back: announcements, message boxes and window refreshes, each doing
// nothing when the context lacks the port or hook.
#pragma once

#include <string>
#include <string_view>

#include "playback/player_context.h"

namespace corvellum {

// Interrupting, as every announcement of the program.
void PlayerAnnounce(PlayerContext& ctx, std::string_view text);
// A box with the caption "Corvellum".
void PlayerShowMessage(PlayerContext& ctx, const std::string& text, MessageIcon icon);
// The error of an open that failed: said through the window's sayOpenFailure hook when it
// takes it, otherwise shown as PlayerShowMessage does.
void PlayerShowOpenFailure(PlayerContext& ctx, const std::string& text, MessageIcon icon);
// Window title and status bar.
void PlayerRefresh(PlayerContext& ctx);
void PlayerRefreshStatusBar(PlayerContext& ctx);

}  // namespace corvellum
