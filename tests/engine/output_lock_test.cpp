// The output's device handling stays apart from stream calls: a device that takes long to open
// holds up no volume or play call; a failed start of the update thread leaves no output behind;
// the ring keeps what it has no room for.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "engine/engine.h"
#include "engine/output.h"
#include "engine/ring_buffer.h"
#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EngineTest, SlowDeviceOpenDoesNotHoldUpStreamCalls) {
    StartFileOutput(false);
    const Handle stream = CreateProcStream(44100, 2, [](float* out, int frames) {
        std::fill(out, out + 2 * frames, 0.0f);
        return frames;
    });
    ASSERT_NE(stream, 0u) << LastError();
    ASSERT_TRUE(Play(stream));
    SetDeviceOpenDelayForTest(1500);
    auto switching = std::async(std::launch::async, [] { return SwitchOutputByName("null"); });
    std::this_thread::sleep_for(100ms);  // the switch is now inside the open
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(SetAttribute(stream, Attribute::kVolume, 0.05f * i));
        ASSERT_TRUE(IsOutputStarted());
        ASSERT_EQ(OutputMixRate(), 44100);
    }
    ASSERT_TRUE(Pause(stream));
    ASSERT_TRUE(Play(stream));
    // Well under the open's delay: none of these waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    EXPECT_EQ(switching.wait_for(0ms), std::future_status::timeout);
    EXPECT_TRUE(switching.get());
    SetDeviceOpenDelayForTest(0);
    EXPECT_EQ(CurrentDeviceName(), "null");
    FreeStream(stream);
}

TEST_F(EngineTest, FailedUpdateThreadStartLeavesACleanStoppedOutput) {
    FailNextThreadStartForTest();
    OutputConfig config;
    EXPECT_FALSE(InitOutputByName("null", config));
    EXPECT_EQ(LastError(), kErrorMem);
    EXPECT_FALSE(IsOutputStarted());
    EXPECT_EQ(CurrentDevice(), 0);
    EXPECT_EQ(CurrentDeviceName(), "");
    // Nothing left half-open: a normal start works, and stops.
    ASSERT_TRUE(InitOutputByName("null", config)) << LastError();
    EXPECT_TRUE(IsOutputStarted());
}

TEST(FrameRing, ShortWriteStoresWhatFitsAndTheRestCanFollow) {
    FrameRing ring(2, 8);
    std::vector<float> frames(2 * 12);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = float(i);
    ASSERT_EQ(ring.write(frames.data(), 5), 5u);
    std::vector<float> out(2 * 3, 0.0f);
    ASSERT_EQ(ring.mixInto(out.data(), 3, 1.0f), 3u);     // the next writes wrap around
    EXPECT_EQ(ring.write(frames.data() + 2 * 5, 7), 6u);  // room for 6 of 7
    EXPECT_EQ(ring.space(), 0u);
    EXPECT_EQ(ring.write(frames.data() + 2 * 11, 1), 0u);
    std::vector<float> all(2 * 8, 0.0f);
    ASSERT_EQ(ring.mixInto(all.data(), 8, 1.0f), 8u);
    ASSERT_EQ(ring.write(frames.data() + 2 * 11, 1), 1u);  // the frame left over
    std::vector<float> last(2, 0.0f);
    ASSERT_EQ(ring.mixInto(last.data(), 1, 1.0f), 1u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(all[i], float(6 + i)) << i;
    EXPECT_EQ(last[0], 22.0f);
    EXPECT_EQ(last[1], 23.0f);
}

}  // namespace
}  // namespace corvellum::engine::test
