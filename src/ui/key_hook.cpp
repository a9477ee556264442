/*
 * Builds a KeyPress from a wx key event. The key's symbol comes from the GDK keymap in the current
 * keyboard group, so the result follows the active layout.
 */
#include "ui/key_hook.h"

#include <gdk/gdk.h>

#include "ui/x11_keyboard.h"

namespace corvellum {

KeyPress KeyPressFromEvent(const wxKeyEvent& event) {
    KeyPress key;
    key.keycode = event.GetRawKeyFlags();
    key.ctrl = event.ControlDown();
    key.shift = event.ShiftDown();
    key.alt = event.AltDown();

    guint keyval = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    // A zero modifier state asks for the unshifted symbol; without a keymap or a translation, the
    // raw key code stands in.
    if (keymap && gdk_keymap_translate_keyboard_state(
                      keymap, key.keycode, static_cast<GdkModifierType>(0), CurrentKeyboardGroup(),
                      &keyval, nullptr, nullptr, nullptr)) {
        key.keysym = keyval;
    } else {
        key.keysym = event.GetRawKeyCode();
    }
    const gunichar printed = gdk_keyval_to_unicode(key.keysym);
    if (printed > 0x20 && printed != 0x7f) {
        char utf8[8] = {};
        const int length = g_unichar_to_utf8(printed, utf8);
        key.layoutName.assign(utf8, static_cast<size_t>(length));
    }
    return key;
}

}  // namespace corvellum
