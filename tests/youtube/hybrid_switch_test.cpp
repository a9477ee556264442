// The hand-over from a stream to its cached file: only the stream still playing switches, once.
#include "youtube/hybrid_switch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvellum {
namespace {

TEST(HybridSwitchTest, OnlyTheStreamStillPlayingSwitchesAndOnlyOnce) {
    HybridSwitch hybrid;
    EXPECT_FALSE(hybrid.Accept("a", 0));
    const std::uint64_t a = hybrid.Begin("a");
    // Video B started before A's download finished: A's result is stale.
    const std::uint64_t b = hybrid.Begin("b");
    EXPECT_FALSE(hybrid.Accept("a", a));
    EXPECT_FALSE(hybrid.Accept("a", b));
    EXPECT_TRUE(hybrid.pending());
    EXPECT_TRUE(hybrid.Accept("b", b));
    EXPECT_FALSE(hybrid.pending());
    EXPECT_FALSE(hybrid.Accept("b", b));

    // A file opened meanwhile; then the same video again, whose old download must not count.
    const std::uint64_t c = hybrid.Begin("c");
    hybrid.Cancel();
    EXPECT_FALSE(hybrid.Accept("c", c));
    const std::uint64_t again = hybrid.Begin("c");
    EXPECT_FALSE(hybrid.Accept("c", c));
    EXPECT_TRUE(hybrid.Accept("c", again));
}

TEST(HybridSwitchTest, ResumesAtTheStreamPositionAfterTheFirstSecond) {
    EXPECT_EQ(HybridResumePosition(0.4), 0.0);
    EXPECT_EQ(HybridResumePosition(1.0), 0.0);
    EXPECT_EQ(HybridResumePosition(42.5), 42.5);
    EXPECT_EQ(HybridResumePosition(NAN), 0.0);
}

}  // namespace
}  // namespace corvellum
