/*
 * Decides whether a screen reader is running by asking the AT-SPI registry on the accessibility
 * bus which events clients listen for; a listener covering "object:state-changed:showing" counts
 * as one. Bus holds a single connection, opens a new one when it finds the old one closed, and
 * logs only its first failure. ask() fetches the registered events, and listening() caches the
 * answer for interval_ so frequent callers do not reach D-Bus each time. Every failure answers
 * false.
 */
#include "platform/atspi_listeners.h"

#include <gio/gio.h>

#include "common/log.h"

namespace corvellum {

namespace {

// Lower case without '-' or '_', so "Object:StateChanged:Showing" (the registry's spelling) and
// "object:state-changed:showing" (a client's) compare equal.
std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

constexpr int kCallTimeoutMs = 500;

}  // namespace

bool CoversShowingEvent(const std::vector<std::string>& registeredEvents) {
    const std::string showing = "object:statechanged:showing";
    for (const std::string& event : registeredEvents) {
        std::string folded = Folded(event);
        while (!folded.empty() && folded.back() == ':') folded.pop_back();
        // An empty name is every event; otherwise a listener for a type hears its subtypes,
        // cut at a ':' boundary ("object:state" is not "object:statechanged").
        if (folded.empty()) return true;
        // Example: "object:statechanged" is a prefix of showing followed by ':', so it covers it;
        // "object:state" is a prefix followed by 'c', so it does not.
        if (showing.compare(0, folded.size(), folded) == 0 &&
            (folded.size() == showing.size() || showing[folded.size()] == ':')) {
            return true;
        }
    }
    return false;
}

struct AtspiScreenReaderProbe::Bus {
    GDBusConnection* a11y = nullptr;
    bool reportedFailure = false;

    ~Bus() {
        if (a11y) g_object_unref(a11y);
    }

    // The accessibility bus has its own address, handed out on the session bus.
    bool connect() {
        // An open connection is reused; a closed one is released before connecting again.
        if (a11y && !g_dbus_connection_is_closed(a11y)) return true;
        if (a11y) g_object_unref(a11y);
        a11y = nullptr;
        GError* error = nullptr;
        GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!session) return fail(error);
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        // The session bus was needed only to learn the address, so its reference is dropped here.
        g_object_unref(session);
        if (!reply) return fail(error);
        const gchar* address = nullptr;
        // "&s" borrows the string from reply, which is released only after the new connection is
        // made.
        g_variant_get(reply, "(&s)", &address);
        a11y = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_variant_unref(reply);
        if (!a11y) return fail(error);
        // Stops a closing accessibility bus from ending the whole program.
        g_dbus_connection_set_exit_on_close(a11y, FALSE);
        return true;
    }

    bool fail(GError* error) {
        // The flag is never reset, so failures after a later success are not logged again.
        if (!reportedFailure) {
            LogWriteF("SPEECH", "Cannot ask the accessibility bus for a screen reader (%s)",
                      error ? error->message : "no reason given");
            reportedFailure = true;
        }
        // The error is freed here in every case, so callers must not touch it afterwards.
        if (error) g_error_free(error);
        return false;
    }
};

AtspiScreenReaderProbe::AtspiScreenReaderProbe() : bus_(std::make_unique<Bus>()) {}

AtspiScreenReaderProbe::~AtspiScreenReaderProbe() = default;

bool AtspiScreenReaderProbe::listening() {
    const auto now = std::chrono::steady_clock::now();
    // Within interval_ the cached answer is returned, a failure's false included, so a screen
    // reader started meanwhile is noticed only after the interval runs out.
    if (asked_ && now - askedAt_ < interval_) return answer_;
    asked_ = true;
    askedAt_ = now;
    answer_ = ask();
    return answer_;
}

bool AtspiScreenReaderProbe::ask() {
    // No accessibility bus counts as no screen reader.
    if (!bus_->connect()) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_->a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
        "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr, G_VARIANT_TYPE("(a(ss))"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) return bus_->fail(error);
    std::vector<std::string> events;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(ss))", &iter);
    const gchar* listener = nullptr;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(iter, "(&s&s)", &listener, &event)) events.emplace_back(event);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return CoversShowingEvent(events);
}

}  // namespace corvellum
