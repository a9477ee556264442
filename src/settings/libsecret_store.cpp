/*
 * Keeps named secrets in the desktop Secret Service through libsecret, under a schema whose single
 * attribute, setting, holds the name. Before the first call the service is probed once over a
 * private D-Bus connection; without a bus or service, lookups return nothing and writes fail. Each
 * libsecret call gets a CallWatchdog whose thread cancels the call after kCallTimeout.
 * DefaultSecretStore hands out one LibsecretStore per process.
 */
#include "settings/libsecret_store.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "common/log.h"
#include "platform/private_session_bus.h"

namespace corvellum {

namespace {

// Time-out in milliseconds for each D-Bus call in the probe, so a silent bus delays the probe by
// at most about three seconds over its two calls.
constexpr int kProbeTimeoutMs = 1500;
// Unlocking a keyring may show a prompt; give the user time, but never wait forever.
constexpr auto kCallTimeout = std::chrono::seconds(60);

const SecretSchema* Schema() {
    // Only the setting attribute is declared, and the {nullptr, ...} entry ends the list. Lookups,
    // stores and clears all match on setting.
    static const SecretSchema schema = {
        "org.corvellum.Corvellum",
        SECRET_SCHEMA_NONE,
        {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Cancels a libsecret call that has not finished within the time-out.
class CallWatchdog {
  public:
    CallWatchdog() : cancellable_(g_cancellable_new()) {
        // The thread waits up to kCallTimeout for done_; if the wait times out, it cancels
        // cancellable_, and the pending call ends with an error.
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!cv_.wait_for(lock, kCallTimeout, [this] { return done_; })) {
                g_cancellable_cancel(cancellable_);
            }
        });
    }
    // The object must outlive the libsecret call. Destruction marks done_, wakes the thread and
    // joins it, so a finished call never waits out the full time-out.
    ~CallWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() { return cancellable_; }

  private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Guarded by mutex_; set only by the destructor.
    bool done_ = false;
    std::thread thread_;
};

void LogError(const char* what, GError* error) {
    // Takes ownership of error and frees it. A null error, as after a lookup that found nothing,
    // logs nothing.
    if (!error) return;
    LogWriteF("SECRET", "%s: %s", what, error->message);
    g_error_free(error);
}

bool NameReachable(GDBusConnection* bus, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        kProbeTimeoutMs, nullptr, &error);
    if (!reply) {
        LogError("NameHasOwner", error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned) return true;

    // A name nobody owns yet may still be started by the bus on demand, so it counts as reachable
    // if it is activatable. error is still null here because the first call succeeded.
    reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                        kProbeTimeoutMs, nullptr, &error);
    if (!reply) {
        LogError("ListActivatableNames", error);
        return false;
    }
    bool activatable = false;
    GVariantIter* names = nullptr;
    const char* each = nullptr;
    g_variant_get(reply, "(as)", &names);
    // "&s" borrows each string, and g_variant_iter_loop releases the previous item on each step.
    while (g_variant_iter_loop(names, "&s", &each)) {
        if (std::string_view(each) == name) activatable = true;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return activatable;
}

bool ProbeSecretService() {
    if (!SessionBusConfigured()) return false;
    // A private connection: connecting to a configured address fails fast when nobody listens.
    GDBusConnection* bus = OpenPrivateSessionBus("SECRET");
    if (!bus) return false;
    bool reachable = NameReachable(bus, "org.freedesktop.secrets");
    // The private connection is closed and released once the probe is done.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return reachable;
}

}  // namespace

bool SessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address that is set and non-empty counts unless it is an autolaunch: address.
    if (address && *address) {
        // autolaunch: would spawn a bus (and may need X11); treat as no session.
        return std::string_view(address).find("autolaunch:") == std::string_view::npos;
    }
    // Without an address, the default socket XDG_RUNTIME_DIR/bus must exist and be a socket.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ec;
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

bool LibsecretStore::available() {
    // Asked from the window's thread and from workers alike: the probe runs once.
    std::call_once(probed_, [this] {
        // available_ is written only inside call_once, so every later call reads the probe's
        // result.
        available_ = ProbeSecretService();
        if (!available_)
            LogWrite("SECRET", "No Secret Service; secrets are kept for this run only");
    });
    return available_;
}

std::optional<std::string> LibsecretStore::lookup(std::string_view name) {
    if (!available()) return std::nullopt;
    std::string key(name);
    GError* error = nullptr;
    CallWatchdog watchdog;
    gchar* secret = secret_password_lookup_sync(Schema(), watchdog.cancellable(), &error, "setting",
                                                key.c_str(), nullptr);
    // A null result with no error means nothing is stored under the name. A call cancelled by the
    // watchdog arrives with an error; both cases return nullopt.
    if (!secret) {
        LogError("Secret lookup", error);
        return std::nullopt;
    }
    std::string out(secret);
    secret_password_free(secret);
    return out;
}

bool LibsecretStore::store(std::string_view name, std::string_view secret) {
    if (!available()) return false;
    std::string key(name), value(secret);
    // The label is "Corvellum " plus the name, and the secret is filed in the default collection.
    std::string label = "Corvellum " + key;
    GError* error = nullptr;
    CallWatchdog watchdog;
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             value.c_str(), watchdog.cancellable(), &error,
                                             "setting", key.c_str(), nullptr);
    if (!ok) LogError("Secret store", error);
    return ok;
}

bool LibsecretStore::remove(std::string_view name) {
    if (!available()) return false;
    std::string key(name);
    GError* error = nullptr;
    CallWatchdog watchdog;
    secret_password_clear_sync(Schema(), watchdog.cancellable(), &error, "setting", key.c_str(),
                               nullptr);
    // Success is judged by the error alone, so clearing a name with no stored secret still returns
    // true.
    if (error) {
        LogError("Secret clear", error);
        return false;
    }
    return true;
}

SecretStore& DefaultSecretStore() {
    // A function-local static: one store per process, so every caller shares the single probe
    // result.
    static LibsecretStore store;
    return store;
}

}  // namespace corvellum
