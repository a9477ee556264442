// The keyboard group (layout) in use, asked of the X server. Kept apart because X11's headers
// define macros (KeyPress, None, Success) that clash with ordinary names.
#pragma once

namespace corvellum {

// 0 off X11 or when the server cannot say.
int CurrentKeyboardGroup();

}  // namespace corvellum
