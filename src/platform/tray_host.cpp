#include "platform/tray_host.h"

#include <X11/Xlib.h>

#include <string>

namespace corvellum {

bool SystemTrayPresent() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    const bool present = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return present;
}

}  // namespace corvellum
