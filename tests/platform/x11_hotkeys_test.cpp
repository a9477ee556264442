// Without an X display the global hotkeys and the tray check must give up quietly.
#include "platform/x11_hotkeys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/tray_host.h"

namespace corvellum {
namespace {

TEST(X11HotkeysWithoutDisplay, NothingIsAvailableAndNothingFails) {
    const char* saved = getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    unsetenv("DISPLAY");
    {
        X11Hotkeys hotkeys;
        EXPECT_FALSE(hotkeys.available());
        EXPECT_EQ(hotkeys.fileDescriptor(), -1);
        EXPECT_FALSE(hotkeys.grab(1, 6, 'P'));
        EXPECT_TRUE(hotkeys.takePressed().empty());
        hotkeys.ungrabAll();
        EXPECT_FALSE(SystemTrayPresent());
    }
    if (saved) setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace corvellum
