// A private D-Bus daemon for the tests of the desktop services, started once per test program
// and standing in for both the session and the system bus.
#pragma once

#include <functional>
#include <string>

namespace corvellum::test {

// The address of the daemon, started on first use with DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS pointed at it; empty when dbus-daemon could not start.
const std::string& PrivateBusAddress();

// Runs the default GLib main context until done() or the time-out; true when done() held.
bool IterateUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs a command line through the shell on another thread while the main context keeps
// dispatching (the service under test answers on it). Returns the exit status; output in *out.
int RunDispatching(const std::string& command, std::string* out = nullptr);

}  // namespace corvellum::test
