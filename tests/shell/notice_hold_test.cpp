// Notifications wait while a window settles on screen, and what waited is shown as one.
#include "shell/notice_hold.h"

#include <gtest/gtest.h>

namespace corvellum {
namespace {

TEST(NoticeHold, WhatComesWhileTheWindowSettlesIsShownLaterAsOne) {
    NoticeHold hold;
    hold.windowShown(10000);
    EXPECT_TRUE(hold.hold("Corvellum - tone.wav", 10100));
    EXPECT_TRUE(hold.hold("Volume 98%", 10200));
    EXPECT_EQ(hold.releaseAtMs(), 10000 + NoticeHold::kSettleMs);
    // Past the settling time, a text still waits behind the ones before it, in order.
    EXPECT_TRUE(hold.hold("Volume 96%", 10000 + NoticeHold::kSettleMs + 5));
    EXPECT_EQ(hold.take(), "Corvellum - tone.wav, Volume 98%, Volume 96%");
    EXPECT_FALSE(hold.waiting());
    EXPECT_EQ(hold.take(), "");
    // Settled and nothing waiting: shown at once.
    EXPECT_FALSE(hold.hold("Volume 94%", 10000 + NoticeHold::kSettleMs + 10));
}

TEST(NoticeHold, ShowingTheWindowAgainStartsAnotherWait) {
    NoticeHold hold;
    hold.windowShown(1000);
    EXPECT_FALSE(hold.hold("one", 5000));
    hold.windowShown(6000);  // back from the tray
    EXPECT_TRUE(hold.hold("two", 6100));
    EXPECT_EQ(hold.take(), "two");
}

}  // namespace
}  // namespace corvellum
