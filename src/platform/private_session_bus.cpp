/*
 * Opens a fresh, unshared connection to the session bus: it looks up the session bus address,
 * connects as an authenticating message-bus client, and turns off exit-on-close so a dropped bus
 * leaves the process running.
 */
#include "platform/private_session_bus.h"

#include "common/log.h"

namespace corvellum {

GDBusConnection* OpenPrivateSessionBus(const char* logTag) {
    GError* error = nullptr;
    GDBusConnection* bus = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    // Reached both when no address was found and when connecting failed; error holds whichever of
    // the two steps set it.
    if (!bus) {
        LogWriteF(logTag, "no session bus: %s", error ? error->message : "?");
        g_clear_error(&error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

}  // namespace corvellum
