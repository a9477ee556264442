/*
 * Binds system-wide hotkeys through the desktop portal's GlobalShortcuts interface on a private
 * session-bus connection. start() subscribes to Activated and probes the interface's version
 * property asynchronously. bind() closes the current session and starts a two-step chain:
 * CreateSession, whose Response carries the session handle, then BindShortcuts on that session.
 * Each request's Response is caught through a Pending record that subscribes before the call and
 * carries the serial of its time; bind() raises the serial, so older answers are only logged or,
 * for sessions, closed. Activated presses map through ids to the caller's hotkey ids, and only for
 * the current session.
 */
#include "platform/portal_hotkeys.h"

#include <X11/Xlib.h>
#include <gio/gio.h>
#include <unistd.h>

#include <map>
#include <set>

#include "common/log.h"
#include "platform/private_session_bus.h"
#include "platform/virtual_keys.h"

namespace corvellum {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
// Each portal call waits at most ten seconds.
constexpr int kCallTimeoutMs = 10000;

}  // namespace

// Bit 2 adds CTRL, 1 ALT, 4 SHIFT, 8 LOGO, always written in that order. Modifiers 6 with a key
// whose keysym name is "p" give "CTRL+SHIFT+p". A key with no keysym, or a keysym with no name,
// gives an empty string.
std::string PortalTrigger(unsigned modifiers, unsigned virtualKey) {
    const unsigned keysym = KeysymForVirtualKey(virtualKey);
    const char* name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name) return {};
    std::string trigger;
    if (modifiers & 2) trigger += "CTRL+";
    if (modifiers & 1) trigger += "ALT+";
    if (modifiers & 4) trigger += "SHIFT+";
    if (modifiers & 8) trigger += "LOGO+";
    return trigger + name;
}

// cancel lives as long as the Impl. Cancelling it in the destructor makes the callbacks of
// in-flight calls see CANCELLED and return without touching freed memory. session is empty when
// there is none. wanted keeps the last list passed to bind(), even one given before the probe
// answered.
struct PortalHotkeys::Impl {
    std::function<void(int)> onActivated;
    std::function<void(bool)> probed;
    GDBusConnection* bus = nullptr;
    GCancellable* cancel = g_cancellable_new();
    bool available = false;
    unsigned activatedSub = 0;
    // The session whose shortcuts count.
    std::string session;
    std::map<std::string, int> ids;  // shortcut name -> hotkey id, of the bound set
    std::vector<PortalShortcut> wanted;
    unsigned serial = 0;  // counts the changes of the list; an older answer is stale
    unsigned tokens = 0;
    // One heap record per portal request. The pending set owns it, and forget() or the destructor
    // frees it; it is the user data of both the Response subscription and the call callback.
    struct Pending {
        Impl* impl;
        unsigned serial;
        unsigned subscription = 0;
        bool bindStep = false;  // the answer to BindShortcuts, not to CreateSession
    };
    std::set<Pending*> pending;

    // Cancelling comes first, so call callbacks still queued return on CANCELLED without reading
    // their freed Pending. Then the subscriptions go, Close is queued, and the flush writes it
    // before the connection closes.
    ~Impl() {
        g_cancellable_cancel(cancel);
        for (Pending* p : pending) {
            if (bus && p->subscription) g_dbus_connection_signal_unsubscribe(bus, p->subscription);
            delete p;
        }
        if (bus) {
            if (activatedSub) g_dbus_connection_signal_unsubscribe(bus, activatedSub);
            closeSession();
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_object_unref(cancel);
    }

    // The request object a call with this token answers on (the portal's documented path).
    std::string requestPath(const std::string& token) const {
        // A unique name such as ":1.42" becomes "1_42", giving
        // /org/freedesktop/portal/desktop/request/1_42/<token>.
        std::string sender = g_dbus_connection_get_unique_name(bus);
        if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
        for (char& c : sender) {
            if (c == '.') c = '_';
        }
        return std::string(kPortalPath) + "/request/" + sender + "/" + token;
    }

    std::string newToken() {
        // The counter keeps tokens unique within the process. Only letters, digits and underscores
        // appear, so the token works as a path element.
        return "corvellum" + std::to_string(::getpid()) + "_" + std::to_string(++tokens);
    }

    // Close is sent without a reply handler. Clearing ids makes presses of the old names be
    // ignored until the next bind.
    void closeSession() {
        if (session.empty()) return;
        g_dbus_connection_call(bus, kPortalName, session.c_str(), "org.freedesktop.portal.Session",
                               "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                               nullptr, nullptr, nullptr);
        session.clear();
        ids.clear();
    }

    // Subscribes to the request's Response before the call, so an answer cannot be missed.
    Pending* expectResponse(const std::string& token, bool bindStep) {
        // The record keeps the serial of this moment, so a later bind() makes it stale.
        auto* p = new Pending{this, serial, 0, bindStep};
        p->subscription = g_dbus_connection_signal_subscribe(
            bus, kPortalName, "org.freedesktop.portal.Request", "Response",
            requestPath(token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
                auto* p = static_cast<Pending*>(data);
                p->impl->onResponse(p, parameters);
            },
            p, nullptr);
        pending.insert(p);
        return p;
    }

    // p is freed here and must not be used afterwards.
    void forget(Pending* p) {
        g_dbus_connection_signal_unsubscribe(bus, p->subscription);
        pending.erase(p);
        delete p;
    }

    // The method's direct reply is only the request handle, so on success it is dropped and the
    // Pending waits for Response. On another error no Response will come, so the Pending is
    // forgotten. On cancellation the destructor has already freed it.
    void call(const char* method, GVariant* parameters, Pending* p) {
        g_dbus_connection_call(
            bus, kPortalName, kPortalPath, kShortcutsInterface, method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancel,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                GError* error = nullptr;
                GVariant* reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (reply) {
                    g_variant_unref(reply);
                    return;
                }
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                if (!cancelled) {
                    LogWriteF("HOTKEY", "the shortcuts portal refused a call: %s", error->message);
                    auto* p = static_cast<Pending*>(data);
                    p->impl->forget(p);
                }
                g_error_free(error);
            },
            p);
    }

    // The same token names both the request and the session.
    void createSession() {
        const std::string token = newToken();
        Pending* p = expectResponse(token, false);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token",
                              g_variant_new_string(token.c_str()));
        call("CreateSession", g_variant_new("(a{sv})", &options), p);
    }

    // ids is rebuilt from wanted, and a repeated name keeps its first id: two entries named "play"
    // with ids 3 and 7 bind once, as 3. An empty trigger leaves the key choice to the desktop. The
    // empty string is the parent window.
    void bindWanted() {
        const std::string token = newToken();
        Pending* p = expectResponse(token, true);
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
        ids.clear();
        for (const PortalShortcut& s : wanted) {
            if (!ids.emplace(s.name, s.id).second) continue;
            GVariantBuilder props;
            g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&props, "{sv}", "description",
                                  g_variant_new_string(s.description.c_str()));
            if (!s.trigger.empty()) {
                g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                                      g_variant_new_string(s.trigger.c_str()));
            }
            g_variant_builder_add(&list, "(sa{sv})", s.name.c_str(), &props);
        }
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        call("BindShortcuts",
             g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &list, "", &options), p);
    }

    // current and bindStep are read before forget() frees p. A code other than 0 means the portal
    // or the user declined.
    void onResponse(Pending* p, GVariant* parameters) {
        const bool current = p->serial == serial;
        const bool bindStep = p->bindStep;
        forget(p);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
        guint32 code = 0;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        if (bindStep) {
            if (code != 0) {
                LogWriteF("HOTKEY", "the desktop did not bind the global hotkeys (answer %u)",
                          code);
            } else if (current) {
                LogWriteF("HOTKEY", "%zu global hotkeys bound through the desktop portal",
                          ids.size());
            }
        } else if (code != 0) {
            LogWriteF("HOTKEY", "the desktop refused a shortcuts session (answer %u)", code);
        } else {
            // Some portals give the handle as a string, others as an object path.
            const gchar* handle = nullptr;
            if (!g_variant_lookup(results, "session_handle", "&s", &handle)) {
                g_variant_lookup(results, "session_handle", "&o", &handle);
            }
            if (handle && current) {
                session = handle;
                bindWanted();
            } else if (handle) {
                // A session asked for before the latest change: not needed any more.
                g_dbus_connection_call(bus, kPortalName, handle, "org.freedesktop.portal.Session",
                                       "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                       kCallTimeoutMs, nullptr, nullptr, nullptr);
            }
        }
        // The "@" format handed back a new reference, released here on every path that reached
        // g_variant_get.
        g_variant_unref(results);
    }

    // The signal carries session, shortcut name, timestamp and options; the nullptr arguments skip
    // the last two. Presses from any session but the current one are ignored.
    void onActivatedSignal(GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        const gchar* sessionHandle = nullptr;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(&o&sta{sv})", &sessionHandle, &name, nullptr, nullptr);
        if (session.empty() || session != sessionHandle) return;
        const auto it = ids.find(name);
        if (it != ids.end() && onActivated) onActivated(it->second);
    }
};

PortalHotkeys::PortalHotkeys(std::function<void(int id)> onActivated)
    : impl_(std::make_unique<Impl>()) {
    impl_->onActivated = std::move(onActivated);
}

// Impl's destructor cancels calls, closes the session and the connection.
PortalHotkeys::~PortalHotkeys() = default;

// Returns true once the bus is open; whether the portal has the interface is known only when
// `probed` runs. Activated is subscribed before any session exists, so no press after a bind can
// be missed. A cancelled probe means the Impl is gone, so data is not read.
bool PortalHotkeys::start(std::function<void(bool available)> probed) {
    Impl& d = *impl_;
    if (d.bus) return true;
    // A private connection: the portal ends our session as soon as it closes.
    d.bus = OpenPrivateSessionBus("HOTKEY");
    if (!d.bus) return false;
    d.probed = std::move(probed);
    d.activatedSub = g_dbus_connection_signal_subscribe(
        d.bus, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters,
           gpointer data) { static_cast<Impl*>(data)->onActivatedSignal(parameters); },
        &d, nullptr);
    // The interface's version property answers only where the portal has the interface.
    g_dbus_connection_call(
        d.bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, d.cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;  // the object is gone
            }
            auto& d = *static_cast<Impl*>(data);
            d.available = reply != nullptr;
            if (reply) {
                g_variant_unref(reply);
                LogWrite("HOTKEY", "global hotkeys through the desktop's shortcuts portal");
            } else {
                LogWriteF("HOTKEY", "no shortcuts portal: %s", error->message);
                g_error_free(error);
            }
            if (d.probed) d.probed(d.available);
        },
        &d);
    return true;
}

bool PortalHotkeys::available() const {
    return impl_->available;
}

// wanted is stored even when the bus or the portal is missing. The serial is raised before
// closing, so every request still in flight is treated as stale when it answers. An empty list
// only closes the session.
void PortalHotkeys::bind(std::vector<PortalShortcut> shortcuts) {
    Impl& d = *impl_;
    d.wanted = std::move(shortcuts);
    if (!d.bus || !d.available) return;
    ++d.serial;
    d.closeSession();
    if (!d.wanted.empty()) d.createSession();
}

}  // namespace corvellum
