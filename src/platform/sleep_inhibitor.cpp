#include "platform/sleep_inhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "common/log.h"

namespace corvellum {

struct SleepInhibitor::Impl {
    GDBusConnection* bus = nullptr;
    bool triedBus = false;
    bool wanted = false;
    bool pending = false;  // an Inhibit call is on its way
    bool refused = false;  // no logind, or it said no: not asked again this run
    int fd = -1;

    ~Impl() {
        if (fd >= 0) close(fd);
        if (bus) g_object_unref(bus);
    }

    GDBusConnection* connection() {
        if (!triedBus) {
            triedBus = true;
            bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
            if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
        }
        return bus;
    }

    void release() {
        if (fd < 0) return;
        close(fd);  // closing the descriptor is how a logind lock ends
        fd = -1;
    }
};

namespace {

// The reply may come after the player paused again or after the inhibitor is gone; the weak
// reference in the call's data tells.
void OnInhibitReply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* weak = static_cast<std::weak_ptr<SleepInhibitor::Impl>*>(data);
    std::shared_ptr<SleepInhibitor::Impl> impl = weak->lock();
    delete weak;
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source),
                                                                      &fds, result, &error);
    int fd = -1;
    if (reply) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds)) {
            fd = g_unix_fd_list_get(fds, index, nullptr);
        }
        g_variant_unref(reply);
    } else if (impl) {
        // No logind on this system: nothing to hold, and nothing to tell the user.
        impl->refused = true;
        LogWriteF("POWER", "no sleep inhibitor: %s", error ? error->message : "?");
    }
    g_clear_error(&error);
    if (fds) g_object_unref(fds);
    if (!impl) {
        if (fd >= 0) close(fd);
        return;
    }
    impl->pending = false;
    if (fd >= 0) {
        if (impl->wanted && impl->fd < 0) {
            impl->fd = fd;
        } else {
            close(fd);
        }
    }
}

}  // namespace

SleepInhibitor::SleepInhibitor() : impl_(std::make_shared<Impl>()) {}

SleepInhibitor::~SleepInhibitor() = default;

void SleepInhibitor::setPlaying(bool playing) {
    Impl& d = *impl_;
    d.wanted = playing;
    if (!playing) {
        d.release();
        return;
    }
    if (d.fd >= 0 || d.pending || d.refused) return;
    GDBusConnection* bus = d.connection();
    if (!bus) return;
    d.pending = true;
    g_dbus_connection_call_with_unix_fd_list(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "Inhibit", g_variant_new("(ssss)", "sleep", "Corvellum", "Playing audio", "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr,
        OnInhibitReply, new std::weak_ptr<Impl>(impl_));
}

bool SleepInhibitor::held() const {
    return impl_->fd >= 0;
}

}  // namespace corvellum
