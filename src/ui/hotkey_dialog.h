// The Assign Global Hotkey dialog: an action and one key combination captured from the keyboard.
#pragma once

#include <wx/window.h>

#include <optional>

namespace corvellum {

struct HotkeyChoice {
    unsigned modifiers = 0;  // kModAlt, kModControl, kModShift
    unsigned key = 0;        // virtual-key code, 0 = none
    int action = 0;
};

// Empty when cancelled. editing chooses the caption ("Edit Global Hotkey" or "Add Global Hotkey").
std::optional<HotkeyChoice> ShowAssignHotkeyDialog(wxWindow* parent, const HotkeyChoice& initial,
                                                   bool editing);

// The virtual-key code of a wx key code, 0 for keys a hotkey cannot use (modifiers alone).
unsigned VirtualKeyFromWx(int keyCode);

}  // namespace corvellum
