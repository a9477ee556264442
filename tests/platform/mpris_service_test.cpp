// The MPRIS2 service driven the way a desktop drives it: gdbus calls on a private bus.
#include "platform/mpris_service.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "private_bus.h"

namespace corvellum {
namespace {

using test::IterateUntil;
using test::RunDispatching;

// Each call runs the gdbus tool against the name the service owns, with the method and its
// arguments appended.
const std::string kCall =
    "gdbus call --session --dest org.mpris.MediaPlayer2.corvellum "
    "--object-path /org/mpris/MediaPlayer2 --method ";
// Properties.Get takes the interface and the property name as its two arguments.
const std::string kGet = kCall + "org.freedesktop.DBus.Properties.Get ";

class MprisServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the private bus, the fixture skips the test instead of failing it.
        if (test::PrivateBusAddress().empty()) GTEST_SKIP() << "dbus-daemon did not start";
        MprisCallbacks cb;
        // Each callback only records its name, and its argument if it has one, in `calls`. Tests
        // thus see which callback a D-Bus call reached, and with what value.
        auto note = [this](const char* what) { return [this, what] { calls.push_back(what); }; };
        cb.raise = note("raise");
        cb.quit = note("quit");
        cb.playPause = note("playPause");
        cb.play = note("play");
        cb.pause = note("pause");
        cb.stop = note("stop");
        cb.next = note("next");
        cb.previous = note("previous");
        // Offsets and positions are microseconds as int64.
        cb.seek = [this](std::int64_t us) { calls.push_back("seek " + std::to_string(us)); };
        cb.setPosition = [this](std::int64_t us) {
            calls.push_back("setPosition " + std::to_string(us));
        };
        cb.open = [this](const std::string& uri) { calls.push_back("open " + uri); };
        cb.setVolume = [this](double v) { calls.push_back("volume " + std::to_string(v)); };
        // The service reads the fixture's `state` through this callback. A test changes `state`
        // before a call or a refresh to change what the service reports.
        cb.snapshot = [this] { return state; };
        // A fixed position of 42 s, which the Position property check looks for.
        cb.positionUs = [] { return std::int64_t{42000000}; };
        service = std::make_unique<MprisService>(std::move(cb));
        ASSERT_TRUE(service->start());
        // Owning the name can complete after start() returns. The loop runs until it does, so no
        // gdbus call is made before the name exists.
        ASSERT_TRUE(IterateUntil([this] { return service->ownsName(); }));
    }

    std::string call(const std::string& method, const std::string& args = "",
                     int* status = nullptr) {
        std::string out;
        // The command's status goes to the caller only when asked for, and its output is returned.
        const int rc = RunDispatching(kCall + method + " " + args, &out);
        if (status) *status = rc;
        return out;
    }

    MprisSnapshot state;
    std::vector<std::string> calls;
    std::unique_ptr<MprisService> service;
};

TEST_F(MprisServiceTest, EachTransportMethodReachesItsCallback) {
    const struct {
        const char* method;
        const char* callback;
    } cases[] = {
        {"org.mpris.MediaPlayer2.Player.PlayPause", "playPause"},
        {"org.mpris.MediaPlayer2.Player.Play", "play"},
        {"org.mpris.MediaPlayer2.Player.Pause", "pause"},
        {"org.mpris.MediaPlayer2.Player.Stop", "stop"},
        {"org.mpris.MediaPlayer2.Player.Next", "next"},
        {"org.mpris.MediaPlayer2.Player.Previous", "previous"},
        {"org.mpris.MediaPlayer2.Raise", "raise"},
        {"org.mpris.MediaPlayer2.Quit", "quit"},
    };
    for (const auto& c : cases) {
        calls.clear();
        int status = -1;
        call(c.method, "", &status);
        EXPECT_EQ(status, 0) << c.method;
        // Each method must reach exactly its own callback, once, with status 0.
        EXPECT_EQ(calls, std::vector<std::string>{c.callback}) << c.method;
    }
}

TEST_F(MprisServiceTest, SeekAndSetPositionOnlyForASeekableCurrentTrack) {
    state.hasMedia = true;
    state.trackId = "/org/corvellum/track/7";
    state.lengthUs = 120000000;
    state.canSeek = true;
    // "--" ends gdbus option parsing, so the negative offset is not read as an option.
    call("org.mpris.MediaPlayer2.Player.Seek", "-- -5000000");
    call("org.mpris.MediaPlayer2.Player.SetPosition", "/org/corvellum/track/7 30000000");
    // A request for the track that played before, and one past the end, are dropped.
    call("org.mpris.MediaPlayer2.Player.SetPosition", "/org/corvellum/track/6 30000000");
    // 130 s is past the 120 s length set above.
    call("org.mpris.MediaPlayer2.Player.SetPosition", "/org/corvellum/track/7 130000000");
    EXPECT_EQ(calls, (std::vector<std::string>{"seek -5000000", "setPosition 30000000"}));

    // A live stream cannot seek.
    calls.clear();
    state.canSeek = false;
    // A zero length together with canSeek false describes the live stream. Both Seek and
    // SetPosition then reach no callback.
    state.lengthUs = 0;
    call("org.mpris.MediaPlayer2.Player.Seek", "10000000");
    call("org.mpris.MediaPlayer2.Player.SetPosition", "/org/corvellum/track/7 1000000");
    EXPECT_TRUE(calls.empty());
    // CanSeek follows the snapshot and prints as "<false>" in the gdbus output.
    EXPECT_NE(call("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player CanSeek")
                  .find("<false>"),
              std::string::npos);
}

TEST(MprisPlayableUri, OnlyWebAndLocalFileUris) {
    const struct {
        const char* uri;
        const char* playable;
    } cases[] = {
        {"http://radio.example/stream", "http://radio.example/stream"},
        {"HTTPS://radio.example/a.mp3", "HTTPS://radio.example/a.mp3"},
        {"file:///music/a%20b.mp3", "/music/a b.mp3"},
        {"file://localhost/music/c.ogg", "/music/c.ogg"},
        {"file://otherhost/music/c.ogg", ""},
        {"https://", ""},
        {"ftp://host/a.mp3", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"http://host/a\nb", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MprisPlayableUri(c.uri), c.playable) << c.uri;
}

TEST_F(MprisServiceTest, OpenUriRefusesOtherSchemesWithAnError) {
    int status = -1;
    call("org.mpris.MediaPlayer2.Player.OpenUri", "file:///music/a%20b.mp3", &status);
    EXPECT_EQ(status, 0);
    const std::string out =
        call("org.mpris.MediaPlayer2.Player.OpenUri", "'smb://host/share/x.mp3'", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("InvalidArgs"), std::string::npos) << out;
    // Only the file URI reached open, decoded. The refused smb URI called nothing.
    EXPECT_EQ(calls, std::vector<std::string>{"open /music/a b.mp3"});
}

TEST_F(MprisServiceTest, PropertiesDescribeWhatPlays) {
    state.playbackStatus = "Paused";
    state.hasMedia = true;
    state.trackId = "/org/corvellum/track/3";
    state.title = "Morning Song";
    state.artist = "Birds";
    state.lengthUs = 90000000;
    state.volume = 0.75;
    state.canSeek = true;
    EXPECT_NE(
        call("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player PlaybackStatus")
            .find("'Paused'"),
        std::string::npos);
    const std::string metadata =
        call("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player Metadata");
    EXPECT_NE(metadata.find("'xesam:title': <'Morning Song'>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("'xesam:artist': <['Birds']>"), std::string::npos) << metadata;
    // Lengths are in microseconds as int64, so 90000000 is the 90 s set above.
    EXPECT_NE(metadata.find("'mpris:length': <int64 90000000>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("objectpath '/org/corvellum/track/3'"), std::string::npos) << metadata;
    // Position comes from the positionUs callback, not from the snapshot.
    EXPECT_NE(call("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player Position")
                  .find("42000000"),
              std::string::npos);
    EXPECT_NE(call("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player Volume")
                  .find("0.75"),
              std::string::npos);

    int status = -1;
    call("org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player Volume '<0.5>'",
         &status);
    EXPECT_EQ(status, 0);
    // Out-of-range values arrive clamped, the huge one as the loudest volume.
    for (const char* value : {"1e300", "-1e300", "7.5"}) {
        call("org.freedesktop.DBus.Properties.Set",
             std::string("org.mpris.MediaPlayer2.Player Volume '<") + value + ">'", &status);
        EXPECT_EQ(status, 0) << value;
    }
    call("org.freedesktop.DBus.Properties.Set",
         "org.mpris.MediaPlayer2.Player PlaybackStatus \"<'Playing'>\"", &status);
    // Setting PlaybackStatus is refused with a nonzero status and reaches no callback.
    EXPECT_NE(status, 0);
    // std::to_string prints a double with six decimals, which gives "0.500000".
    EXPECT_EQ(calls, (std::vector<std::string>{"volume 0.500000", "volume 4.000000",
                                               "volume 0.000000", "volume 4.000000"}));
}

// Listens on a connection of its own, as a desktop applet does.
struct SignalListener {
    GDBusConnection* bus = nullptr;
    guint id = 0;
    std::vector<std::string> seen;

    // Subscribes to every signal on the MPRIS object path, from any sender and interface. The
    // handler records the signal name followed by its arguments as printed by g_variant_print.
    SignalListener() {
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        id = g_dbus_connection_signal_subscribe(
            bus, nullptr, nullptr, nullptr, "/org/mpris/MediaPlayer2", nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
               GVariant* args, gpointer self) {
                gchar* text = g_variant_print(args, FALSE);
                static_cast<SignalListener*>(self)->seen.push_back(std::string(name) + " " + text);
                g_free(text);
            },
            this, nullptr);
        // The match rule reaches the daemon before any signal is sent.
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }
    // Unsubscribes before dropping the connection, so the handler cannot run on a destroyed
    // listener.
    ~SignalListener() {
        g_dbus_connection_signal_unsubscribe(bus, id);
        g_object_unref(bus);
    }
};

TEST_F(MprisServiceTest, RefreshSignalsOnlyWhatChangedAndSeekSignalsThePosition) {
    SignalListener listener;
    // This refresh must send nothing, because `state` still equals what the service reported at
    // start.
    service->refresh();  // nothing changed since start
    state.playbackStatus = "Playing";
    service->refresh();
    service->refresh();  // the same again: no second signal
    service->seeked(5000000);
    // Waits for two signals, then keeps iterating with a condition that never holds. A third, late
    // signal would still be counted by the size check.
    ASSERT_TRUE(IterateUntil([&] { return listener.seen.size() >= 2; }));
    IterateUntil([] { return false; }, 200);
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_NE(listener.seen[0].find("PropertiesChanged"), std::string::npos);
    EXPECT_NE(listener.seen[0].find("'PlaybackStatus': <'Playing'>"), std::string::npos)
        << listener.seen[0];
    // Only the changed property is listed, so Metadata is absent.
    EXPECT_EQ(listener.seen[0].find("Metadata"), std::string::npos) << listener.seen[0];
    // Seeked carries the position as a one-element tuple, which prints as "(5000000,)".
    EXPECT_EQ(listener.seen[1], "Seeked (5000000,)");
}

}  // namespace
}  // namespace corvellum
