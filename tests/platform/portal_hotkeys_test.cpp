// Global hotkeys through the desktop's shortcuts portal, against the stand-in portal of the UI
// scenarios on a private bus: what is proposed, what a press reports, what a change replaces.
#include "platform/portal_hotkeys.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "private_bus.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::IterateUntil;
using test::RunDispatching;

// Each row gives modifier bits, a key code and the trigger expected. The rows show bit 1 as ALT, 2
// as CTRL, 4 as SHIFT and 8 as LOGO. Row 15 shows the names always come out as CTRL, ALT, SHIFT,
// LOGO, joined by '+' and followed by the key's name. 'P' comes out as lowercase "p". A key with
// no name gives an empty string, not a string of modifiers alone.
TEST(PortalTrigger, ModifiersInTheSpecifiedOrderThenTheKeysymName) {
    struct Case {
        unsigned modifiers;
        unsigned key;
        const char* trigger;
    } const cases[] = {
        {6, 'P', "CTRL+SHIFT+p"},
        {1, 0x74, "ALT+F5"},
        {15, '7', "CTRL+ALT+SHIFT+LOGO+7"},
        {2, 0x20, "CTRL+space"},
        {4, 0x26, "SHIFT+Up"},
        {8, 0x6B, "LOGO+KP_Add"},
        {2, 0x0A, ""},  // a virtual key with no keysym here
    };
    for (const Case& c : cases) {
        // The modifiers and key are streamed after the check so that a failure shows which row
        // broke.
        EXPECT_EQ(PortalTrigger(c.modifiers, c.key), c.trigger) << c.modifiers << "/" << c.key;
    }
}

// Reads the whole file again on every call, so a poll sees whatever the portal script has appended
// since. A file that is not there yet gives an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the rest of each line that starts with prefix, in file order. rfind(prefix, 0) only
// matches at position 0, so "bind " matches "bind x" but not "rebind x". The tests watch the
// portal's log of sessions, binds and closes by counting these lists.
std::vector<std::string> LinesStartingWith(const std::filesystem::path& file,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    }
    return found;
}

class PortalHotkeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::PrivateBusAddress().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    }
    void TearDown() override {
        hotkeys.reset();
        if (portal) {
            g_subprocess_force_exit(portal);
            g_subprocess_wait(portal, nullptr, nullptr);
            g_object_unref(portal);
        }
    }

    void startPortal() {
        const std::string script =
            std::string(CORVELLUM_SOURCE_DIR) + "/tests/ui/fake_shortcuts_portal.py";
        GError* error = nullptr;
        portal = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "/usr/bin/python3",
                                  script.c_str(), out.c_str(), nullptr);
        ASSERT_NE(portal, nullptr) << (error ? error->message : "");
        ASSERT_TRUE(
            IterateUntil([this] { return ReadAll(out).find("ready\n") != std::string::npos; }));
    }

    // Each id the hotkeys object reports is pushed onto pressed. probed stays empty until the
    // start callback says whether the portal answered, so tests read *probed only after this
    // returns.
    void startHotkeys() {
        hotkeys = std::make_unique<PortalHotkeys>([this](int id) { pressed.push_back(id); });
        ASSERT_TRUE(hotkeys->start([this](bool ok) { probed = ok; }));
        ASSERT_TRUE(IterateUntil([this] { return probed.has_value(); }));
    }

    int press(const std::string& name) {
        return RunDispatching(
            "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path "
            "/org/freedesktop/portal/desktop --method "
            "io.github.quillhaven.Corvellum.TestPortal.Press '" +
            name + "' >/dev/null 2>&1");
    }

    test::TempDir temp;
    std::filesystem::path out = temp.path() / "portal.txt";
    GSubprocess* portal = nullptr;
    std::unique_ptr<PortalHotkeys> hotkeys;
    std::optional<bool> probed;
    std::vector<int> pressed;
};

// No portal is started here, so the probe reports false before bind is tried.
TEST_F(PortalHotkeysTest, WithoutThePortalNothingIsAvailable) {
    startHotkeys();
    EXPECT_FALSE(*probed);
    EXPECT_FALSE(hotkeys->available());
    hotkeys->bind({{1, "a", "Next Track", "CTRL+SHIFT+p"}});  // does nothing, fails nothing
}

TEST_F(PortalHotkeysTest, ProposesTheShortcutsReportsPressesAndReplacesTheSessionOnChange) {
    startPortal();
    startHotkeys();
    ASSERT_TRUE(*probed);
    EXPECT_TRUE(hotkeys->available());

    hotkeys->bind({{1, "next", "Next Track", "CTRL+SHIFT+p"},
                   {2, "next", "Next Track", "CTRL+SHIFT+p"},  // the same name: bound once
                   {3, "mute", "Toggle Mute", ""}});
    // Two bind lines, not three: the duplicate name was dropped, and "mute" is bound even with an
    // empty trigger. Its line ends in a bare '|'.
    ASSERT_TRUE(IterateUntil([this] { return LinesStartingWith(out, "bind ").size() == 2; }));
    const std::vector<std::string> sessions = LinesStartingWith(out, "session ");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(LinesStartingWith(out, "bind "),
              (std::vector<std::string>{sessions[0] + " next|Next Track|CTRL+SHIFT+p",
                                        sessions[0] + " mute|Toggle Mute|"}));

    // The press of "mute" comes back as 3, the id given with that name.
    EXPECT_EQ(press("mute"), 0);
    ASSERT_TRUE(IterateUntil([this] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed, std::vector<int>{3});

    // Two changes in a row: the first list's session is closed as soon as it comes, and only
    // the last list is bound.
    hotkeys->bind({{4, "stop", "Stop", "ALT+s"}});
    hotkeys->bind({{5, "play", "Play", "ALT+p"}});
    // Two sessions are new and two are closed, but only one bind line is added. So the list with
    // "stop" got a session and was never bound.
    ASSERT_TRUE(IterateUntil([&] {
        return LinesStartingWith(out, "session ").size() == 3 &&
               LinesStartingWith(out, "closed ").size() == 2 &&
               LinesStartingWith(out, "bind ").size() == 3;
    }));
    const std::vector<std::string> all = LinesStartingWith(out, "session ");
    EXPECT_EQ(LinesStartingWith(out, "closed "), (std::vector<std::string>{all[0], all[1]}));
    EXPECT_EQ(LinesStartingWith(out, "bind ").back(), all[2] + " play|Play|ALT+p");
    // "mute" belonged to the first session, which is closed, so the portal refuses the press.
    EXPECT_NE(press("mute"), 0);  // the old session is gone
    EXPECT_EQ(press("play"), 0);
    ASSERT_TRUE(IterateUntil([this] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed.back(), 5);

    // An empty list ends the binding.
    hotkeys->bind({});
    ASSERT_TRUE(IterateUntil([this] { return LinesStartingWith(out, "closed ").size() >= 2; }));
    EXPECT_NE(press("play"), 0);
}

}  // namespace
}  // namespace corvellum
