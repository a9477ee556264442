// The freedesktop Secret Service through libsecret. Before the first call it checks,
// with short time-outs, that a D-Bus session exists and that a secret service is
// running or can be started, so a machine without one never waits on it.
#pragma once

#include <mutex>
#include <optional>

#include "settings/secret_store.h"

namespace corvellum {

class LibsecretStore : public SecretStore {
  public:
    bool available() override;
    std::optional<std::string> lookup(std::string_view name) override;
    bool store(std::string_view name, std::string_view secret) override;
    bool remove(std::string_view name) override;

  private:
    std::once_flag probed_;
    bool available_ = false;
};

// True when the environment names a session bus this process could reach without
// auto-launching one (DBUS_SESSION_BUS_ADDRESS, or the socket $XDG_RUNTIME_DIR/bus).
bool SessionBusConfigured();

}  // namespace corvellum
