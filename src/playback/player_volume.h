// Volume and mute commands.
#pragma once

#include "playback/player_context.h"

namespace corvellum {

// Clamps to 0..4 with AllowAmplify, else 0..1, stores Playback/Volume, applies it and announces
// "Volume N%" when the Volume speech setting is on.
void PlayerSetVolume(PlayerContext& ctx, float volume);
// By Playback/VolumeStep.
void PlayerVolumeUp(PlayerContext& ctx);
void PlayerVolumeDown(PlayerContext& ctx);
void PlayerToggleMute(PlayerContext& ctx);

// The playing stream's volume through ApplyStreamVolume (0 when muted, else the volume squared,
// at most +12 dB). Used under LegacyVolume and while no effect chain exists.
void ApplyVolumeAttribute(PlayerContext& ctx);

}  // namespace corvellum
