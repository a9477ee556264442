// A connection of our own to the session bus, apart from GLib's shared one: closing it drops
// every name and session the service held there at once.
#pragma once

#include <gio/gio.h>

namespace corvellum {

// Null when there is no session bus; the reason goes to the log under `logTag`. The connection
// does not end the program when the bus closes.
GDBusConnection* OpenPrivateSessionBus(const char* logTag);

}  // namespace corvellum
