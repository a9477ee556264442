// Stored hotkeys keep Windows-style virtual-key codes and MOD_ flags, so settings files travel
// between systems; the X11 grabs need key symbols. Kept free of X11 headers.
#pragma once

namespace corvellum {

// The X11 key symbol of a virtual-key code; 0 for a code with no counterpart.
unsigned KeysymForVirtualKey(unsigned vk);

// The four media keys, always grabbed when free.
inline constexpr unsigned kVkMediaNextTrack = 176;
inline constexpr unsigned kVkMediaPrevTrack = 177;
inline constexpr unsigned kVkMediaStop = 178;
inline constexpr unsigned kVkMediaPlayPause = 179;

}  // namespace corvellum
