// The three algorithmic reverbs: tails that start where they should and decay at the set rate.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/freeverb_effect.h"
#include "audio/reverb_dx8_effect.h"
#include "audio/reverb_i3dl2_effect.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

using test::Rms;
using test::RunBlocks;
using test::ToDb;

constexpr int kRate = 44100;

// Impulse response of a stereo processor: an impulse on both channels, then silence.
template <typename Effect>
std::vector<float> ImpulseResponse(Effect& effect, double seconds, int rate = kRate) {
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> x(2 * frames, 0.0f);
    x[0] = x[1] = 1.0f;
    RunBlocks([&](float* b, int n, int c, int r) { effect.process(b, n, c, r); }, x, 2, rate, 512);
    return x;
}

// Time for the tail's energy (left channel, 50 ms windows) to fall by 30 dB, times two.
double MeasuredT60(const std::vector<float>& x, int rate = kRate) {
    const int window = rate / 20;
    const int frames = static_cast<int>(x.size()) / 2;
    std::vector<double> levels;
    for (int i = 0; i + window <= frames; i += window)
        levels.push_back(ToDb(Rms(x, 2, 0, i, i + window) + 1e-30));
    // Start a little after the peak window so the onset does not count.
    int start =
        static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin()) + 2;
    for (std::size_t k = start; k < levels.size(); ++k)
        if (levels[k] < levels[start] - 30.0) return 2.0 * (k - start) * window / rate;
    return -1;
}

TEST(Freeverb, DryOnlyPassesAndTheTailGrowsWithTheRoom) {
    FreeverbEffect reverb;
    FreeverbEffect::Settings s;
    s.dryMix = 1.0f;
    s.wetMix = 0.0f;
    reverb.set(s);
    auto dry = ImpulseResponse(reverb, 0.2);
    EXPECT_EQ(dry[0], 1.0f);
    EXPECT_EQ(Rms(dry, 2, 0, 1, static_cast<int>(dry.size() / 2)), 0.0);

    // Late energy (0.5..1 s) for a small and a large room.
    double late[2];
    for (int k = 0; k < 2; ++k) {
        FreeverbEffect fresh;
        FreeverbEffect::Settings w;
        w.dryMix = 0.0f;
        w.wetMix = 3.0f;
        w.roomSize = k == 0 ? 0.2f : 0.9f;
        fresh.set(w);
        auto x = ImpulseResponse(fresh, 1.0);
        // Nothing comes back before the shortest comb (1116 samples).
        EXPECT_EQ(Rms(x, 2, 0, 0, 1100), 0.0);
        EXPECT_GT(Rms(x, 2, 0, 1116, 3000), 0.0);
        // Left and right differ (stereo spread).
        EXPECT_GT(std::fabs(Rms(x, 2, 0, 1116, 3000) - Rms(x, 2, 1, 1116, 3000)), 1e-6);
        late[k] = Rms(x, 2, 0, kRate / 2, kRate);
    }
    EXPECT_GT(ToDb(late[1] / late[0]), 20.0);
}

TEST(Freeverb, FreezeSustainsTheTail) {
    FreeverbEffect reverb;
    FreeverbEffect::Settings s;
    s.dryMix = 0.0f;
    s.wetMix = 3.0f;
    reverb.set(s);
    std::vector<float> noise(2 * kRate / 2);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = 0.3f * std::sin(0.37f * i * i);
    reverb.process(noise.data(), kRate / 2, 2, kRate);
    s.mode = 1;
    reverb.set(s);
    std::vector<float> x(2 * 2 * kRate, 0.0f);
    RunBlocks([&](float* b, int n, int c, int r) { reverb.process(b, n, c, r); }, x, 2, kRate, 512);
    const double early = Rms(x, 2, 0, 0, kRate / 2);
    const double late = Rms(x, 2, 0, 3 * kRate / 2, 2 * kRate);
    EXPECT_GT(early, 0.0);
    EXPECT_NEAR(ToDb(late / early), 0.0, 1.0);
}

TEST(Dx8Reverb, DecaysInTheSetTimeAndHighsDieFaster) {
    for (float ms : {500.0f, 2000.0f}) {
        Dx8ReverbEffect reverb;
        Dx8ReverbEffect::Settings s;
        s.reverbMixDb = 0.0f;
        s.reverbTimeMs = ms;
        s.highFreqRtRatio = 0.999f;
        reverb.set(s);
        const double t60 = MeasuredT60(ImpulseResponse(reverb, ms / 1000.0 * 1.5));
        EXPECT_NEAR(t60, ms / 1000.0, ms / 1000.0 * 0.25) << "set " << ms << " ms";
    }
    // With a small HF ratio the tail darkens: a first difference (high-pass) of the late tail
    // loses more than the tail itself.
    double darkness[2];
    for (int k = 0; k < 2; ++k) {
        Dx8ReverbEffect reverb;
        Dx8ReverbEffect::Settings s;
        s.reverbMixDb = 0.0f;
        s.highFreqRtRatio = k == 0 ? 0.999f : 0.1f;
        reverb.set(s);
        auto x = ImpulseResponse(reverb, 1.0);
        std::vector<float> diff(x.size(), 0.0f);
        for (std::size_t i = 2; i < x.size(); ++i) diff[i] = x[i] - x[i - 2];
        darkness[k] = Rms(diff, 2, 0, kRate / 4, kRate / 2) / Rms(x, 2, 0, kRate / 4, kRate / 2);
    }
    EXPECT_LT(darkness[1], darkness[0] * 0.5);
}

TEST(Dx8Reverb, MixAtMinimumLeavesTheInputAtItsGain) {
    Dx8ReverbEffect reverb;
    Dx8ReverbEffect::Settings s;
    s.reverbMixDb = -96.0f;
    s.inGainDb = -6.0f;
    reverb.set(s);
    auto x = ImpulseResponse(reverb, 0.3);
    EXPECT_NEAR(x[0], 0.501187f, 1e-5);
    EXPECT_EQ(Rms(x, 2, 0, 1, static_cast<int>(x.size() / 2)), 0.0);
}

TEST(I3dl2Reverb, ReflectionsArriveAfterTheirDelayAndDecayFollowsTheSetting) {
    I3dl2ReverbEffect reverb;
    I3dl2ReverbEffect::Settings s;
    s.reflectionsDelay = 0.02f;  // 882 frames
    s.reverbDelay = 0.04f;
    reverb.set(s);
    auto x = ImpulseResponse(reverb, 3.0);
    EXPECT_EQ(x[0], 1.0f);  // the dry signal passes unchanged
    EXPECT_EQ(Rms(x, 2, 0, 1, 880), 0.0);
    EXPECT_GT(Rms(x, 2, 0, 880, 1000), 0.0);
    EXPECT_NEAR(MeasuredT60(x), 1.49, 1.49 * 0.25);

    // Room at the minimum silences the whole room effect.
    s.room = -10000;
    I3dl2ReverbEffect silent;
    silent.set(s);
    auto y = ImpulseResponse(silent, 0.5);
    EXPECT_EQ(Rms(y, 2, 0, 1, static_cast<int>(y.size() / 2)), 0.0);
}

TEST(I3dl2Reverb, RoomLevelScalesTheWetSignal) {
    double wet[2];
    for (int k = 0; k < 2; ++k) {
        I3dl2ReverbEffect reverb;
        I3dl2ReverbEffect::Settings s;
        s.room = k == 0 ? -1000 : -2000;
        reverb.set(s);
        auto x = ImpulseResponse(reverb, 1.0);
        wet[k] = Rms(x, 2, 0, 1, kRate);
    }
    EXPECT_NEAR(ToDb(wet[1] / wet[0]), -10.0, 0.1);
}

}  // namespace
}  // namespace corvellum
