// Echo, stereo width, volume and centre cancel on generated stereo signals.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/center_cancel_processor.h"
#include "audio/echo_effect.h"
#include "audio/effect_volume.h"
#include "audio/stereo_width_effect.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

using test::RunBlocks;
using test::Sine;
using test::ToDb;
using test::ToneAmplitude;

// Sample rate shared by every test here; at this rate a 0.1 s delay is 4410 frames and 0.01 s is
// 441 frames.
constexpr int kRate = 44100;

// An impulse on the left shows each repeat's level and side: wet 0.3 first, then times feedback
// 0.4 per round trip (0.12, then 0.048), alternating left, right, left. The 300-frame blocks do
// not divide 4410, so the delay must carry across process calls.
TEST(Echo, RepeatsAtTheDelayWithTheMixLevelAndPingPongs) {
    EchoEffect echo;
    EchoEffect::Settings s;
    s.dryMix = 0.7f;
    s.wetMix = 0.3f;
    s.feedback = 0.4f;
    s.delaySeconds = 0.1f;  // 4410 frames
    echo.set(s);
    const int frames = kRate / 2;
    std::vector<float> x(2 * frames, 0.0f);
    x[0] = 1.0f;  // an impulse on the left
    RunBlocks([&](float* b, int n, int c, int r) { echo.process(b, n, c, r); }, x, 2, kRate, 300);
    // The dry path scales the impulse by dryMix: 1 × 0.7.
    EXPECT_FLOAT_EQ(x[0], 0.7f);
    EXPECT_FLOAT_EQ(x[2 * 4410], 0.3f);  // first repeat, left
    EXPECT_FLOAT_EQ(x[2 * 4410 + 1], 0.0f);
    // NEAR rather than FLOAT_EQ because 0.3 × 0.4 need not be exact in float.
    EXPECT_NEAR(x[2 * 8820 + 1], 0.3f * 0.4f, 1e-6);  // second repeat, crossed to the right
    EXPECT_FLOAT_EQ(x[2 * 8820], 0.0f);
    EXPECT_NEAR(x[2 * 13230], 0.3f * 0.4f * 0.4f, 1e-6);  // third, back on the left
    // Nothing between the repeats.
    double between = 0;
    // Frames 1 to 4409 on both channels must be exactly zero: nothing of the impulse arrives
    // before the first repeat.
    for (int i = 1; i < 4410; ++i) between += std::fabs(x[2 * i]) + std::fabs(x[2 * i + 1]);
    EXPECT_EQ(between, 0.0);
}

// Only stereo and delay are set, so the expected 0.3 × 0.4 at frame 882 relies on the default wet
// mix and feedback in Settings.
TEST(Echo, WithoutStereoEachChannelFeedsItselfAndDelayChangesApply) {
    EchoEffect echo;
    EchoEffect::Settings s;
    s.stereo = false;
    s.delaySeconds = 0.01f;  // 441 frames
    echo.set(s);
    std::vector<float> x(2 * 2000, 0.0f);
    x[0] = 1.0f;
    echo.process(x.data(), 2000, 2, kRate);
    EXPECT_NEAR(x[2 * 882], 0.3f * 0.4f, 1e-6);
    // Without ping-pong the second repeat stays on the left, and the right channel stays silent.
    EXPECT_EQ(x[2 * 882 + 1], 0.0f);
    // Out-of-range settings stay bounded: delay beyond the maximum and feedback of 1.
    s.delaySeconds = 60.0f;
    s.feedback = 1.5f;
    echo.set(s);
    auto tone = Sine(440, 5 * kRate, 2, kRate, 0.5);
    RunBlocks([&](float* b, int n, int c, int r) { echo.process(b, n, c, r); }, tone, 2, kRate,
              1024);
    for (float v : tone) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1000.0f);
}

TEST(StereoWidth, ZeroGivesIdenticalChannelsOneLeavesThemAndMonoPasses) {
    // The left channel holds a 300 Hz tone, and the right is then overwritten with a different
    // signal, so the channels differ and the side part is not zero.
    auto left = Sine(300, 1000, 2, kRate, 0.5, {0});
    auto x = left;
    for (std::size_t i = 1; i < x.size(); i += 2) x[i] = 0.2f * std::sin(0.01f * i);
    const auto original = x;

    StereoWidthEffect width;
    // At 100 % the channels come out unchanged within 1e-6.
    width.setWidthPercent(100);
    auto same = x;
    width.process(same.data(), 1000, 2, kRate);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(same[i], original[i], 1e-6);

    // At 0 % both channels become the mean (L + R) / 2.
    width.setWidthPercent(0);
    width.process(x.data(), 1000, 2, kRate);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(x[2 * i], x[2 * i + 1]);
        ASSERT_NEAR(x[2 * i], (original[2 * i] + original[2 * i + 1]) / 2, 1e-6);
    }
    // At 200 % the side signal doubles: at frame 10, L − R is twice its input value.
    width.setWidthPercent(200);
    auto wide = original;
    width.process(wide.data(), 1000, 2, kRate);
    EXPECT_NEAR(wide[2 * 10] - wide[2 * 10 + 1], 2 * (original[2 * 10] - original[2 * 10 + 1]),
                1e-6);

    // A mono buffer is left bit-identical, even at width 0.
    auto mono = Sine(300, 100, 1, kRate, 0.5);
    const auto monoBefore = mono;
    width.setWidthPercent(0);
    width.process(mono.data(), 100, 1, kRate);
    EXPECT_EQ(mono, monoBefore);
}

// Gain is volume squared, capped at 4 (about +12 dB): 1.5 gives 2.25, 4 gives 16 capped to 4, and
// mute, zero and NaN give 0.
TEST(Volume, SquareLawCappedAtTwelveDecibelsAndMute) {
    struct Case {
        float volume;
        bool muted;
        float gain;
    };
    for (const Case& c :
         {Case{0.5f, false, 0.25f}, Case{1.0f, false, 1.0f}, Case{1.5f, false, 2.25f},
          Case{2.0f, false, 4.0f}, Case{4.0f, false, 4.0f}, Case{4.0f, true, 0.0f},
          Case{0.0f, false, 0.0f}, Case{NAN, false, 0.0f}}) {
        EXPECT_FLOAT_EQ(VolumeStageGain(c.volume, c.muted), c.gain) << c.volume;
    }
    VolumeEffect volume;
    volume.setVolume(3.0f);
    // 3.0 squares to 9, which the same cap limits to 4.
    EXPECT_FLOAT_EQ(volume.streamVolumeAttribute(), 4.0f);
    volume.setMuted(true);
    EXPECT_EQ(volume.streamVolumeAttribute(), 0.0f);

    // The gain is the mixer's: the stage passes audio through and clears non-finite samples.
    std::vector<float> x = {0.5f, -0.5f, NAN, INFINITY};
    // The stage applies no gain itself: finite samples pass unchanged and NaN or infinity become
    // 0.
    volume.setMuted(false);
    volume.process(x.data(), 2, 2, kRate);
    EXPECT_EQ(x, (std::vector<float>{0.5f, -0.5f, 0.0f, 0.0f}));
}

// Output of the spectral path is delayed by this many frames.
constexpr int kLatency = CenterCancelProcessor::kFrameLength - 1;

// Amount 0 leaves the buffer bit-identical. At −100, with the right channel silent, both channels
// become half the left at the same frame, with no delay.
TEST(CenterCancel, MinusHundredGivesMonoAndZeroPasses) {
    CenterCancelProcessor processor;
    auto x = Sine(500, 2048, 2, kRate, 0.5, {0});
    const auto original = x;
    processor.setAmountPercent(0);
    processor.process(x.data(), 2048, 2, kRate);
    EXPECT_EQ(x, original);
    processor.setAmountPercent(-100);
    processor.process(x.data(), 2048, 2, kRate);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(x[2 * i], x[2 * i + 1]);
        ASSERT_NEAR(x[2 * i], original[2 * i] / 2, 1e-6);
    }
}

// Level change in dB of a tone through +100 % centre cancel, per channel, after start-up.
std::pair<double, double> CancelChangeDb(std::vector<int> toneChannels) {
    // Level is measured over the second second only, skipping start-up. It is divided by the input
    // amplitude 0.5, so 0 dB means unchanged.
    CenterCancelProcessor processor;
    processor.setAmountPercent(100);
    const int frames = 2 * kRate;
    auto x = Sine(441, frames, 2, kRate, 0.5, toneChannels);
    RunBlocks([&](float* b, int n, int c, int r) { processor.process(b, n, c, r); }, x, 2, kRate,
              512);
    const int from = kRate, to = 2 * kRate;
    return {ToDb(ToneAmplitude(x, 2, 0, from, to, 441, kRate) / 0.5),
            ToDb(ToneAmplitude(x, 2, 1, from, to, 441, kRate) / 0.5)};
}

// A tone equal on both channels must fall by more than 12 dB on each.
TEST(CenterCancel, PlusHundredRemovesACentredTone) {
    const auto [left, right] = CancelChangeDb({0, 1});
    EXPECT_LT(left, -12.0);
    EXPECT_LT(right, -12.0);
}

TEST(CenterCancel, PlusHundredKeepsAHardPannedToneAudible) {
    const auto [left, right] = CancelChangeDb({0});
    // The spectral rule weights a side-only bin at about one half; the panned tone loses a few
    // dB but stays far above a cancelled centre.
    EXPECT_GT(left, -6.0);
    // The upper bound of 0.5 dB allows for measurement error but not a real boost; printf logs the
    // measured loss.
    EXPECT_LT(left, 0.5);
    std::printf("hard-panned tone through +100 %% centre cancel: %.2f dB (left)\n", left);
}

TEST(CenterCancel, SmallAmountsReconstructTheInputAfterTheStartUpSilence) {
    CenterCancelProcessor processor;
    // A tiny positive amount still uses the delayed spectral path while removing almost nothing,
    // so the output should be the input shifted by kLatency.
    processor.setAmount(1e-6f);
    const int frames = 3 * CenterCancelProcessor::kFrameLength;
    auto x = Sine(700, frames, 2, kRate, 0.5, {0});
    for (int i = 0; i < frames; ++i) x[2 * i + 1] = 0.3f * std::sin(0.05f * i);
    const auto original = x;
    RunBlocks([&](float* b, int n, int c, int r) { processor.process(b, n, c, r); }, x, 2, kRate,
              333);
    // The first kLatency frames are exact silence while the first frame fills.
    for (int i = 0; i < kLatency; ++i) ASSERT_EQ(x[2 * i], 0.0f) << i;
    // From the second full frame on, overlap-add gives back the input, delayed.
    for (int i = kLatency + CenterCancelProcessor::kFrameLength; i < frames; ++i) {
        ASSERT_NEAR(x[2 * i], original[2 * (i - kLatency)], 2e-4) << i;
        ASSERT_NEAR(x[2 * i + 1], original[2 * (i - kLatency) + 1], 2e-4) << i;
    }
}

}  // namespace
}  // namespace corvellum
