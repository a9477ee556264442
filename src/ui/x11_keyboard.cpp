/*
 * Reads which XKB layout group the core keyboard is using, through GDK's X11 display.
 */
#include "ui/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace corvellum {

int CurrentKeyboardGroup() {
    GdkDisplay* display = gdk_display_get_default();
    // On any display that is not X11 there is no Xlib display to ask, so the query is skipped.
    if (!display || !GDK_IS_X11_DISPLAY(display)) return 0;
    XkbStateRec state{};
    if (XkbGetState(gdk_x11_display_get_xdisplay(display), XkbUseCoreKbd, &state) != Success) {
        return 0;
    }
    return state.group;
}

}  // namespace corvellum
