// From a wx key event to the layout-independent key press the keyboard map works on.
#pragma once

#include <wx/event.h>

#include "shell/key_press.h"

namespace corvellum {

// The hardware keycode (GetRawKeyFlags on GTK), the key's unshifted symbol and printed label in
// the keyboard group in use, and the modifiers held.
KeyPress KeyPressFromEvent(const wxKeyEvent& event);

}  // namespace corvellum
