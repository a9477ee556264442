// The sleep inhibitor against a stand-in for systemd-logind on a private bus: the lock is a
// file descriptor logind hands out, and closing it is what lets the machine sleep again.
#include "platform/sleep_inhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private_bus.h"

namespace corvellum {
namespace {

using test::IterateUntil;

constexpr const char* kLogindXml = R"XML(
<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="out" type="h"/>
  </method>
</interface></node>)XML";

// Answers Inhibit with the write end of a pipe and keeps the read ends: a read end reports
// end-of-file once every copy of its write end is closed, that is once the lock is let go.
class FakeLogind {
  public:
    FakeLogind() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        node_ = g_dbus_node_info_new_for_xml(kLogindXml, nullptr);
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(
            bus_, "/org/freedesktop/login1", node_->interfaces[0], &vtable, this, nullptr, nullptr);
        owner_ = g_bus_own_name_on_connection(
            bus_, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<FakeLogind*>(self)->owned_ = true;
            },
            nullptr, this, nullptr);
        IterateUntil([this] { return owned_; });
    }
    ~FakeLogind() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_dbus_node_info_unref(node_);
        for (int fd : readEnds) close(fd);
        g_object_unref(bus_);
    }

    bool owned() const { return owned_; }
    // True when the lock handed out as number i has been closed everywhere.
    bool released(size_t i) const {
        pollfd p{readEnds.at(i), POLLIN, 0};
        char byte;
        return poll(&p, 1, 0) == 1 && read(readEnds[i], &byte, 1) == 0;
    }

    std::vector<std::string> requests;
    std::vector<int> readEnds;
    // Holds the answer back until the test releases it.
    bool delayReply = false;
    GDBusMethodInvocation* held = nullptr;

    void reply(GDBusMethodInvocation* invocation) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        readEnds.push_back(ends[0]);
        GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the fd
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0),
                                                                list);
        g_object_unref(list);
    }

  private:
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* args, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeLogind*>(data);
        const gchar *what, *who, *why, *mode;
        g_variant_get(args, "(&s&s&s&s)", &what, &who, &why, &mode);
        self->requests.push_back(std::string(what) + "|" + who + "|" + why + "|" + mode);
        if (self->delayReply) {
            self->held = invocation;
            return;
        }
        self->reply(invocation);
    }

    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    guint object_ = 0;
    guint owner_ = 0;
    bool owned_ = false;
};

class SleepInhibitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::PrivateBusAddress().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    }
};

TEST_F(SleepInhibitorTest, HoldsASleepLockWhilePlayingAndLetsItGoOnPause) {
    FakeLogind logind;
    ASSERT_TRUE(logind.owned());
    SleepInhibitor inhibitor;
    inhibitor.setPlaying(true);
    ASSERT_TRUE(IterateUntil([&] { return inhibitor.held(); }));
    // Called again on every status refresh: still one lock.
    inhibitor.setPlaying(true);
    IterateUntil([] { return false; }, 100);
    EXPECT_EQ(logind.requests, std::vector<std::string>{"sleep|Corvellum|Playing audio|block"});
    EXPECT_FALSE(logind.released(0));

    inhibitor.setPlaying(false);
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(logind.released(0));

    // Playing again takes a new lock; destroying the inhibitor lets it go too.
    {
        SleepInhibitor second;
        second.setPlaying(true);
        ASSERT_TRUE(IterateUntil([&] { return second.held(); }));
        EXPECT_FALSE(logind.released(1));
    }
    EXPECT_TRUE(logind.released(1));
}

TEST_F(SleepInhibitorTest, ALockThatArrivesAfterThePauseIsClosedAtOnce) {
    FakeLogind logind;
    logind.delayReply = true;
    SleepInhibitor inhibitor;
    inhibitor.setPlaying(true);
    ASSERT_TRUE(IterateUntil([&] { return logind.held != nullptr; }));
    inhibitor.setPlaying(false);
    logind.reply(logind.held);
    IterateUntil([] { return false; }, 200);
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(logind.released(0));
}

TEST_F(SleepInhibitorTest, WithoutLogindNothingIsHeldAndNothingRetried) {
    SleepInhibitor inhibitor;
    inhibitor.setPlaying(true);
    IterateUntil([] { return false; }, 300);
    EXPECT_FALSE(inhibitor.held());
    // logind appearing later is not asked in this run: the refusal is remembered.
    FakeLogind logind;
    inhibitor.setPlaying(true);
    IterateUntil([] { return false; }, 200);
    EXPECT_TRUE(logind.requests.empty());
    EXPECT_FALSE(inhibitor.held());
}

}  // namespace
}  // namespace corvellum
