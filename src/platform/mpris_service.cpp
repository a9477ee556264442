/*
 * Exports the MPRIS2 root and player interfaces on a private session-bus connection and turns
 * incoming bus calls into the MprisCallbacks the player supplies. start() opens the connection,
 * registers both interfaces at one object path with a shared vtable whose handlers forward to
 * Impl, and asks for the well-known name; the name callbacks only flip the owned flag. Every
 * property read pulls a fresh snapshot (and position) through the callbacks. The only stored
 * snapshot is the one refresh() compares against to emit PropertiesChanged. refresh() and seeked()
 * do nothing until start() has opened the bus.
 */
#include "platform/mpris_service.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/log.h"
#include "platform/private_session_bus.h"

namespace corvellum {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// Parsed in start(), which looks both interfaces up by kRootInterface and kPlayerInterface, so the
// names here must match those constants; the method signatures here are also what the argument
// formats in Impl::method rely on.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)XML";

// An unset std::function is skipped, so the player may leave any action empty and the bus call
// still gets its empty reply.
void Call(const std::function<void()>& f) {
    if (f) f();
}

// The result is a floating "as" variant; returned as a property value, its reference passes to the
// caller.
GVariant* StringArray(std::initializer_list<const char*> items) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (const char* item : items) g_variant_builder_add(&b, "s", item);
    return g_variant_builder_end(&b);
}

// mpris:trackid is always present: a trackId that is not a valid object path (an empty string, for
// one) is replaced by the NoTrack path, because type "o" accepts only valid paths. The length key
// is left out when lengthUs is 0, so unknown lengths (live streams) send no length. Text fields
// are skipped when empty or not valid UTF-8, since GVariant strings must be UTF-8. The artist goes
// out as a one-element string array because xesam:artist is a list.
GVariant* Metadata(const MprisSnapshot& s) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    const std::string track =
        g_variant_is_object_path(s.trackId.c_str()) ? s.trackId : kMprisNoTrack;
    g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    if (s.lengthUs > 0) {
        g_variant_builder_add(&b, "{sv}", "mpris:length", g_variant_new_int64(s.lengthUs));
    }
    auto text = [&b](const char* key, const std::string& value) {
        if (!value.empty() && g_utf8_validate(value.c_str(), -1, nullptr)) {
            g_variant_builder_add(&b, "{sv}", key, g_variant_new_string(value.c_str()));
        }
    };
    text("xesam:title", s.title);
    text("xesam:album", s.album);
    text("xesam:url", s.url);
    if (!s.artist.empty() && g_utf8_validate(s.artist.c_str(), -1, nullptr)) {
        const char* artists[] = {s.artist.c_str(), nullptr};
        g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    }
    return g_variant_builder_end(&b);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    return g_ascii_strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

std::string MprisPlayableUri(const std::string& uri) {
    if (uri.empty() || !g_utf8_validate(uri.c_str(), static_cast<gssize>(uri.size()), nullptr) ||
        uri.find_first_of("\r\n", 0) != std::string::npos) {
        return {};
    }
    if (StartsWithNoCase(uri, "http://") || StartsWithNoCase(uri, "https://")) {
        return uri.size() > std::strlen("https://") ? uri : std::string();
    }
    if (!StartsWithNoCase(uri, "file://")) return {};
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    std::string result;
    // A file on another machine's name is not one this player can open.
    if (path && (!host || g_ascii_strcasecmp(host, "localhost") == 0)) result = path;
    g_free(path);
    g_free(host);
    return result;
}

// Its address is the user data of both object registrations and of the name callbacks, so it must
// stay in place while they are registered; the destructor of MprisService releases them before the
// Impl is freed. rootId, playerId and ownerId are 0 until start() sets them, and last is the
// snapshot from start() or the latest refresh().
struct MprisService::Impl {
    MprisCallbacks cb;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint rootId = 0;
    guint playerId = 0;
    guint ownerId = 0;
    bool owned = false;
    MprisSnapshot last;

    // Without a snapshot callback the defaults apply: Stopped, NoTrack, volume 1.0, no media.
    MprisSnapshot snapshot() const { return cb.snapshot ? cb.snapshot() : MprisSnapshot{}; }
    std::int64_t position() const { return cb.positionUs ? cb.positionUs() : 0; }

    // Returns a new floating variant, or nullptr for a name it does not know, which OnGet turns
    // into an UnknownProperty error. Root values are constants. Any other interface is treated as
    // the player, and each call reads a fresh snapshot. propertiesChanged builds its values
    // through this same method.
    GVariant* property(const char* iface, const char* name) {
        if (std::strcmp(iface, kRootInterface) == 0) {
            if (!std::strcmp(name, "CanQuit") || !std::strcmp(name, "CanRaise"))
                return g_variant_new_boolean(TRUE);
            if (!std::strcmp(name, "HasTrackList")) return g_variant_new_boolean(FALSE);
            if (!std::strcmp(name, "Identity")) return g_variant_new_string("Corvellum");
            if (!std::strcmp(name, "DesktopEntry")) return g_variant_new_string("corvellum");
            if (!std::strcmp(name, "SupportedUriSchemes"))
                return StringArray({"file", "http", "https"});
            if (!std::strcmp(name, "SupportedMimeTypes"))
                return StringArray({"audio/mpeg", "audio/ogg", "audio/flac", "audio/x-wav",
                                    "audio/mp4", "audio/x-mpegurl", "audio/x-scpls"});
            return nullptr;
        }
        const MprisSnapshot s = snapshot();
        if (!std::strcmp(name, "PlaybackStatus"))
            return g_variant_new_string(s.playbackStatus.c_str());
        // All three rates report 1.0, matching setProperty, which accepts Rate writes without
        // effect.
        if (!std::strcmp(name, "Rate") || !std::strcmp(name, "MinimumRate") ||
            !std::strcmp(name, "MaximumRate"))
            return g_variant_new_double(1.0);
        if (!std::strcmp(name, "Metadata")) return Metadata(s);
        if (!std::strcmp(name, "Volume")) return g_variant_new_double(s.volume);
        if (!std::strcmp(name, "Position")) return g_variant_new_int64(position());
        // These three report true whatever the snapshot holds.
        if (!std::strcmp(name, "CanGoNext") || !std::strcmp(name, "CanGoPrevious") ||
            !std::strcmp(name, "CanControl"))
            return g_variant_new_boolean(TRUE);
        if (!std::strcmp(name, "CanPlay") || !std::strcmp(name, "CanPause"))
            return g_variant_new_boolean(s.hasMedia);
        if (!std::strcmp(name, "CanSeek")) return g_variant_new_boolean(s.canSeek);
        return nullptr;
    }

    // Every branch falls through to the single empty reply at the end. Only a refused OpenUri
    // answers with an error and returns early, since an invocation is answered exactly once.
    void method(const char* name, GVariant* args, GDBusMethodInvocation* invocation) {
        if (!std::strcmp(name, "Raise")) {
            Call(cb.raise);
        } else if (!std::strcmp(name, "Quit")) {
            Call(cb.quit);
        } else if (!std::strcmp(name, "PlayPause")) {
            Call(cb.playPause);
        } else if (!std::strcmp(name, "Play")) {
            Call(cb.play);
        } else if (!std::strcmp(name, "Pause")) {
            Call(cb.pause);
        } else if (!std::strcmp(name, "Stop")) {
            Call(cb.stop);
        } else if (!std::strcmp(name, "Next")) {
            Call(cb.next);
        } else if (!std::strcmp(name, "Previous")) {
            Call(cb.previous);
        } else if (!std::strcmp(name, "Seek")) {
            gint64 offset = 0;
            // The "(x)" format matches the Seek signature in kIntrospection.
            g_variant_get(args, "(x)", &offset);
            // When the snapshot says seeking is off, the offset is dropped but the call still
            // succeeds.
            if (cb.seek && snapshot().canSeek) cb.seek(offset);
        } else if (!std::strcmp(name, "SetPosition")) {
            const gchar* track = nullptr;
            gint64 position = 0;
            // The "&o" track string is borrowed from args and is valid only during this call.
            g_variant_get(args, "(&ox)", &track, &position);
            const MprisSnapshot s = snapshot();
            // Stale requests (another track by now) and positions outside the track are ignored,
            // as the interface asks.
            if (cb.setPosition && s.canSeek && s.trackId == track && position >= 0 &&
                (s.lengthUs <= 0 || position <= s.lengthUs)) {
                // With lengthUs 180000000, position 200000000 is dropped; with lengthUs 0
                // (unknown) any position of 0 or more passes.
                cb.setPosition(position);
            }
        } else if (!std::strcmp(name, "OpenUri")) {
            const gchar* uri = nullptr;
            g_variant_get(args, "(&s)", &uri);
            // The client gets INVALID_ARGS here, and the open callback receives only the converted
            // form: a local path or the unchanged http(s) URI.
            const std::string playable = MprisPlayableUri(uri ? uri : "");
            if (playable.empty()) {
                g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                      G_DBUS_ERROR_INVALID_ARGS,
                                                      "Only http, https and local file URIs");
                return;
            }
            if (cb.open) cb.open(playable);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Volume is clamped to 0..kMprisMaxVolume, so 5.0 becomes 4.0 and -1.0 becomes 0.0. NaN and
    // infinities are dropped, yet the write still reports success. Rate is accepted unchanged.
    // Every other name fails with PropertyReadOnly.
    bool setProperty(const char* iface, const char* name, GVariant* value, GError** error) {
        if (std::strcmp(iface, kPlayerInterface) == 0 && !std::strcmp(name, "Volume")) {
            const double v = g_variant_get_double(value);
            // Clamped while still a double: the receiver narrows it to float, and a value past
            // float's range (1e300) would be undefined there instead of the loudest volume.
            if (cb.setVolume && std::isfinite(v)) cb.setVolume(std::clamp(v, 0.0, kMprisMaxVolume));
            return true;
        }
        if (std::strcmp(iface, kPlayerInterface) == 0 && !std::strcmp(name, "Rate")) {
            return true;  // fixed at 1.0: the rate has its own key and effect parameter
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", name);
        return false;
    }

    // Only player properties are compared. Metadata is resent when any of its six source fields
    // differs, and hasMedia drives CanPlay and CanPause together. Position is never in this
    // signal; seeked() reports jumps. The values come from property(), which calls the snapshot
    // callback again rather than reading `now`.
    void propertiesChanged(const MprisSnapshot& before, const MprisSnapshot& now) {
        if (!bus || !playerId) return;
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        bool any = false;
        auto add = [&](const char* name) {
            g_variant_builder_add(&changed, "{sv}", name, property(kPlayerInterface, name));
            any = true;
        };
        if (before.playbackStatus != now.playbackStatus) add("PlaybackStatus");
        if (before.trackId != now.trackId || before.title != now.title ||
            before.artist != now.artist || before.album != now.album || before.url != now.url ||
            before.lengthUs != now.lengthUs)
            add("Metadata");
        if (before.volume != now.volume) add("Volume");
        if (before.canSeek != now.canSeek) add("CanSeek");
        if (before.hasMedia != now.hasMedia) {
            add("CanPlay");
            add("CanPause");
        }
        // An initialised builder must be ended or cleared to free its contents, so an empty one is
        // cleared here.
        if (!any) {
            g_variant_builder_clear(&changed);
            return;
        }
        // Passing the builder pointer for "a{sv}" ends it into the message, and nullptr for "as"
        // sends an empty invalidated list. The nullptr destination broadcasts the signal.
        g_dbus_connection_emit_signal(
            bus, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), nullptr);
    }
};

namespace {

// Both registrations share this handler. The method names of the root and player interfaces do not
// overlap, so the interface argument is not needed.
void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
              GVariant* args, GDBusMethodInvocation* invocation, gpointer data) {
    static_cast<MprisService::Impl*>(data)->method(method, args, invocation);
}

GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar* iface, const gchar* name,
                GError** error, gpointer data) {
    GVariant* value = static_cast<MprisService::Impl*>(data)->property(iface, name);
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s", name);
    return value;
}

gboolean OnSet(GDBusConnection*, const gchar*, const gchar*, const gchar* iface, const gchar* name,
               GVariant* value, GError** error, gpointer data) {
    return static_cast<MprisService::Impl*>(data)->setProperty(iface, name, value, error);
}

const GDBusInterfaceVTable kVTable = {OnMethod, OnGet, OnSet, {}};

}  // namespace

// Only stores the callbacks; nothing touches the bus until start().
MprisService::MprisService(MprisCallbacks callbacks) : impl_(std::make_unique<Impl>()) {
    impl_->cb = std::move(callbacks);
}

// Order: release the name, unregister both objects, flush so queued PropertiesChanged and Seeked
// signals are written, then drop the connection and finally the parsed node info the registrations
// pointed into.
MprisService::~MprisService() {
    Impl& d = *impl_;
    if (d.ownerId) g_bus_unown_name(d.ownerId);
    if (d.bus) {
        if (d.rootId) g_dbus_connection_unregister_object(d.bus, d.rootId);
        if (d.playerId) g_dbus_connection_unregister_object(d.bus, d.playerId);
        g_dbus_connection_flush_sync(d.bus, nullptr, nullptr);
        g_object_unref(d.bus);
    }
    if (d.node) g_dbus_node_info_unref(d.node);
}

// A second call returns true at once. The Impl address handed to GDBus stays fixed because the
// unique_ptr holds it. Name ownership is asynchronous, so the result reflects only the two
// registrations and ownsName() turns true later. last is seeded here so the first refresh()
// signals only changes made after start.
bool MprisService::start() {
    Impl& d = *impl_;
    if (d.bus) return true;
    // A private connection: closing it with the service drops the name at once.
    d.bus = OpenPrivateSessionBus("MPRIS");
    if (!d.bus) return false;
    d.node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    d.rootId = g_dbus_connection_register_object(
        d.bus, kObjectPath, g_dbus_node_info_lookup_interface(d.node, kRootInterface), &kVTable, &d,
        nullptr, nullptr);
    d.playerId = g_dbus_connection_register_object(
        d.bus, kObjectPath, g_dbus_node_info_lookup_interface(d.node, kPlayerInterface), &kVTable,
        &d, nullptr, nullptr);
    d.ownerId = g_bus_own_name_on_connection(
        d.bus, kMprisBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer data) {
            static_cast<Impl*>(data)->owned = true;
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            static_cast<Impl*>(data)->owned = false;
        },
        &d, nullptr);
    d.last = d.snapshot();
    return d.rootId != 0 && d.playerId != 0;
}

bool MprisService::ownsName() const {
    return impl_->owned;
}

// The defaulted == compares every field, doubles exactly, so an unchanged snapshot emits nothing.
// last is replaced only after the signal is built from the old one.
void MprisService::refresh() {
    Impl& d = *impl_;
    if (!d.bus) return;
    MprisSnapshot now = d.snapshot();
    if (now == d.last) return;
    d.propertiesChanged(d.last, now);
    d.last = std::move(now);
}

// Emitted on the player interface on every call, with no comparison against earlier positions.
void MprisService::seeked(std::int64_t positionUs) {
    Impl& d = *impl_;
    if (!d.bus) return;
    g_dbus_connection_emit_signal(d.bus, nullptr, kObjectPath, kPlayerInterface, "Seeked",
                                  g_variant_new("(x)", static_cast<gint64>(positionUs)), nullptr);
}

}  // namespace corvellum
