/*
 * Registers global hotkeys as passive key grabs on the root window of a private X connection, and
 * turns queued KeyPress events back into hotkey ids. Impl records each grab by id as a keycode
 * plus an X modifier mask. grab installs one X grab per lock state, and ungrab and ungrabAll
 * remove the same set. takePressed matches events against the recorded grabs with the lock bits
 * masked off.
 */
#include "platform/x11_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>

#include "platform/virtual_keys.h"

namespace corvellum {

namespace {

// Bit values of the stored MOD_ flags, the same 1/2/4/8 that the header documents for grab.
constexpr unsigned kModAlt = 1, kModControl = 2, kModShift = 4, kModSuper = 8;

// Xlib reports a refused grab through the process's error handler, asynchronously; the grab
// code syncs and looks at this flag. Only the UI thread grabs.
bool g_grabRefused = false;

// Only BadAccess and BadValue count as a refusal; any other X error is swallowed while this
// handler is installed.
int NoteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess || error->error_code == BadValue) g_grabRefused = true;
    return 0;
}

unsigned XModifiers(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModSuper) mask |= Mod4Mask;
    return mask;
}

// Lock bits are left out of the comparison, so Ctrl with Num Lock on (state ControlMask|Mod2Mask
// when Num Lock maps to Mod2) still matches a grab recorded as ControlMask.
constexpr unsigned kComparedMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

struct X11Hotkeys::Impl {
    Display* display = nullptr;
    Window root = 0;
    unsigned numLockMask = 0;
    struct Grab {
        int keycode;
        unsigned mask;
    };
    std::map<int, Grab> grabs;

    // X matches a grab's modifier state exactly, so each hotkey needs one grab per lock state: 2
    // variants, or 4 when a Num Lock modifier was found.
    std::vector<unsigned> lockVariants() const {
        std::vector<unsigned> v{0, LockMask};
        if (numLockMask) {
            v.push_back(numLockMask);
            v.push_back(numLockMask | LockMask);
        }
        return v;
    }

    // Finds the modifier bit (0 to 7) that holds Num Lock's keycode; numLockMask stays 0 when Num
    // Lock has no keycode or no modifier slot, which removes the two Num Lock variants.
    void findNumLock() {
        const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map) return;
        for (int mod = 0; mod < 8 && numLock; ++mod) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (map->modifiermap[mod * map->max_keypermod + k] == numLock) {
                    numLockMask = 1u << mod;
                }
            }
        }
        XFreeModifiermap(map);
    }

    void release(const Grab& g) {
        for (unsigned variant : lockVariants()) {
            XUngrabKey(display, g.keycode, g.mask | variant, root);
        }
    }
};

X11Hotkeys::X11Hotkeys() : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.display = XOpenDisplay(nullptr);
    if (!d.display) return;
    d.root = DefaultRootWindow(d.display);
    // Without detectable auto-repeat a held key would also send release/press pairs; only the
    // presses matter, but this keeps the queue short.
    XkbSetDetectableAutoRepeat(d.display, True, nullptr);
    d.findNumLock();
}

X11Hotkeys::~X11Hotkeys() {
    if (!impl_->display) return;
    ungrabAll();
    XCloseDisplay(impl_->display);
}

bool X11Hotkeys::available() const {
    return impl_->display != nullptr;
}

int X11Hotkeys::fileDescriptor() const {
    return impl_->display ? ConnectionNumber(impl_->display) : -1;
}

bool X11Hotkeys::grab(int id, unsigned modifiers, unsigned virtualKey) {
    Impl& d = *impl_;
    if (!d.display) return false;
    // Grabbing an id again first releases its old combination, so a failed grab leaves that id
    // with nothing grabbed.
    ungrab(id);
    const unsigned keysym = KeysymForVirtualKey(virtualKey);
    const int keycode = keysym ? XKeysymToKeycode(d.display, keysym) : 0;
    if (keycode == 0) return false;
    const Impl::Grab g{keycode, XModifiers(modifiers)};
    // A combination grabbed by this connection for another id would deliver one press twice.
    for (const auto& [other, existing] : d.grabs) {
        if (existing.keycode == g.keycode && existing.mask == g.mask) return false;
    }
    // The first sync delivers errors from earlier requests to the old handler; the second waits
    // until the server has answered every XGrabKey below.
    XSync(d.display, False);
    g_grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(NoteRefusal);
    for (unsigned variant : d.lockVariants()) {
        XGrabKey(d.display, keycode, g.mask | variant, d.root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(d.display, False);
    const bool refused = g_grabRefused;
    // If any one variant is refused, all of them are released, so no lock state stays half
    // grabbed.
    if (refused) {
        d.release(g);
        XSync(d.display, False);
    }
    XSetErrorHandler(previous);
    if (refused) return false;
    d.grabs[id] = g;
    return true;
}

void X11Hotkeys::ungrab(int id) {
    Impl& d = *impl_;
    const auto it = d.grabs.find(id);
    if (!d.display || it == d.grabs.end()) return;
    d.release(it->second);
    d.grabs.erase(it);
    XFlush(d.display);
}

void X11Hotkeys::ungrabAll() {
    Impl& d = *impl_;
    if (!d.display) return;
    for (const auto& [id, g] : d.grabs) d.release(g);
    d.grabs.clear();
    XFlush(d.display);
}

std::vector<int> X11Hotkeys::takePressed() {
    Impl& d = *impl_;
    std::vector<int> pressed;
    if (!d.display) return pressed;
    while (XPending(d.display) > 0) {
        XEvent event;
        XNextEvent(d.display, &event);
        if (event.type != KeyPress) continue;
        // An event matches on keycode and the four compared modifiers; the break stops at the
        // first id, and the duplicate check in grab keeps that id unique.
        const unsigned mask = event.xkey.state & kComparedMask;
        for (const auto& [id, g] : d.grabs) {
            if (static_cast<unsigned>(event.xkey.keycode) == static_cast<unsigned>(g.keycode) &&
                g.mask == mask) {
                pressed.push_back(id);
                break;
            }
        }
    }
    return pressed;
}

}  // namespace corvellum
