/*
 * Probes the desktop for a place to put a tray icon, with two independent checks. One looks at
 * ownership of the XEmbed tray selection on a short-lived X connection. The other asks the
 * StatusNotifierWatcher on the session bus for a property. Both release the connection or
 * reference they take before returning.
 */
#include "platform/tray_host.h"

#include <X11/Xlib.h>
#include <gio/gio.h>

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

bool StatusNotifierHostPresent() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    // A short timeout: no watcher answers at once with an error.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    GVariant* value = nullptr;
    // The property comes boxed in a variant; anything but a boolean true, including a value of
    // another type, counts as no host.
    g_variant_get(reply, "(v)", &value);
    const bool present = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                         g_variant_get_boolean(value);
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
    return present;
}

}  // namespace corvellum
