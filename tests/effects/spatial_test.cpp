// 3D audio over the HRTF set libmysofa ships.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/spatial_engine.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

using test::Rms;
using test::RunBlocks;
using test::Sine;

constexpr int kRate = 44100;
// The engine's block size, taken as the latency before any rendered sample appears.
constexpr int kLag = SpatialAudioEngine::kBlockFrames;

TEST(SpatialDirection, PlacesSourcesAroundTheListener) {
    struct Case {
        float angle, x, y, z;
        std::array<float, 3> expected;
    };
    // Each case is a source angle in degrees, a listener position (x, y, z) and the unit vector
    // expected back. The table puts ahead on -z, right on +x and behind on +z. A listener standing
    // on the source gets the straight-ahead vector.
    const Case cases[] = {
        {0, 0, 0, 0, {0, 0, -1}},    // ahead
        {90, 0, 0, 0, {1, 0, 0}},    // right
        {-90, 0, 0, 0, {-1, 0, 0}},  // left
        {180, 0, 0, 0, {0, 0, 1}},   // behind
        {90, 1, 0, 0, {0, 0, -1}},   // listener on the source: straight ahead
        {0, 0, 1, -1, {0, -1, 0}},   // source below a raised listener
    };
    for (const Case& c : cases) {
        const auto d = SpatialDirection(c.angle, c.x, c.y, c.z);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.expected[i], 1e-6) << c.angle;
    }
}

// A missing HRTF file and a zero sample rate must each fail init with an error text naming the
// cause. A later successful init must leave the text empty.
TEST(SpatialEngine, FailsWithATextWithoutItsHrtfSetOrAtABadRate) {
    SpatialAudioEngine missing("/nonexistent/set.sofa");
    EXPECT_FALSE(missing.init(kRate));
    EXPECT_FALSE(missing.ready());
    EXPECT_NE(missing.errorText().find("/nonexistent/set.sofa"), std::string::npos);

    SpatialAudioEngine engine;
    EXPECT_FALSE(engine.init(0));
    EXPECT_NE(engine.errorText().find("sample rate 0 Hz"), std::string::npos);
    EXPECT_TRUE(engine.init(kRate)) << engine.errorText();
    EXPECT_TRUE(engine.errorText().empty());
    // A not-ready engine leaves audio alone.
    auto x = Sine(500, 1000, 2, kRate, 0.5);
    const auto before = x;
    // The engine that never initialised must pass the buffer through bit for bit.
    missing.process(x.data(), 1000, 2, kRate);
    EXPECT_EQ(x, before);
}

// Blend 0 must leave stereo untouched even with signal on the left only. A mono stream must stay
// untouched even at full blend.
TEST(SpatialEngine, BlendZeroAndMonoStreamsAreUntouched) {
    SpatialAudioEngine engine;
    ASSERT_TRUE(engine.init(kRate)) << engine.errorText();
    engine.setBlend(0);
    auto x = Sine(500, 4000, 2, kRate, 0.5, {0});
    const auto before = x;
    RunBlocks([&](float* b, int n, int c, int r) { engine.process(b, n, c, r); }, x, 2, kRate, 300);
    EXPECT_EQ(x, before);
    engine.setBlend(100);
    auto mono = Sine(500, 4000, 1, kRate, 0.5);
    const auto monoBefore = mono;
    engine.process(mono.data(), 4000, 1, kRate);
    EXPECT_EQ(mono, monoBefore);
}

// Renders a left-only noise burst and returns the output.
std::vector<float> RenderLeftOnly(SpatialAudioEngine& engine, int frames, int block) {
    std::vector<float> x(2 * frames, 0.0f);
    // The phase grows with the square of the index, so the frequency sweeps and the burst covers a
    // broad band for the HRTF filters to shape.
    for (int i = 0; i < frames; ++i) x[2 * i] = 0.5f * std::sin(0.3f * i * i * 1e-3f + 0.1f * i);
    RunBlocks([&](float* b, int n, int c, int r) { engine.process(b, n, c, r); }, x, 2, kRate,
              block);
    return x;
}

TEST(SpatialEngine, RendersTheLeftChannelOnTheLeftAfterA128FrameLag) {
    for (bool surround : {false, true}) {
        SpatialAudioEngine engine;
        ASSERT_TRUE(engine.init(kRate)) << engine.errorText();
        engine.setMode(surround);
        engine.setWidth(90);
        auto y = RenderLeftOnly(engine, 20000, 300);
        // The first kLag left samples must be exactly zero: the rendered output lags the input by
        // one engine block.
        for (int i = 0; i < kLag; ++i) ASSERT_EQ(y[2 * i], 0.0f) << i;
        const double left = Rms(y, 2, 0, 2000, 20000), right = Rms(y, 2, 1, 2000, 20000);
        EXPECT_GT(left, 0.01);
        EXPECT_GT(right, 0.0);  // the far ear hears it too
        // Surround mode is held to a smaller left-over-right margin (1 dB) than binaural (3 dB).
        EXPECT_GT(test::ToDb(left / right), surround ? 1.0 : 3.0) << "surround " << surround;
    }
}

TEST(SpatialEngine, RotationMovesTheImage) {
    // Binaural: rotation +90 turns both sources 90 degrees to the negative (left) side.
    SpatialAudioEngine engine;
    ASSERT_TRUE(engine.init(kRate));
    engine.setWidth(15);
    auto centred = RenderLeftOnly(engine, 20000, 256);
    SpatialAudioEngine turned;
    ASSERT_TRUE(turned.init(kRate));
    turned.setWidth(15);
    turned.setRotation(90);
    auto y = RenderLeftOnly(turned, 20000, 256);
    // Left-over-right level in dB before and after the rotation. The rotation must raise it by
    // more than 6 dB, as the image swings to the left.
    const double before =
        test::ToDb(Rms(centred, 2, 0, 2000, 20000) / Rms(centred, 2, 1, 2000, 20000));
    const double after = test::ToDb(Rms(y, 2, 0, 2000, 20000) / Rms(y, 2, 1, 2000, 20000));
    EXPECT_GT(after, before + 6.0);
}

TEST(SpatialEngine, HalfBlendMixesRenderedAndDryAndModeSwitchStaysReady) {
    SpatialAudioEngine full, half;
    ASSERT_TRUE(full.init(kRate));
    ASSERT_TRUE(half.init(kRate));
    half.setBlend(50);
    std::vector<float> x(2 * 4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * std::sin(0.01f * i * (i % 2 ? 1.3f : 1.0f));
    auto a = x, b = x;
    RunBlocks([&](float* p, int n, int c, int r) { full.process(p, n, c, r); }, a, 2, kRate, 512);
    RunBlocks([&](float* p, int n, int c, int r) { half.process(p, n, c, r); }, b, 2, kRate, 512);
    // Half blend must equal, sample for sample, the mean of the fully rendered output and the dry
    // input. Both engines start from the same state and see the same blocks, so their rendering
    // matches.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(b[i], 0.5f * a[i] + 0.5f * x[i], 1e-6);

    // Switching to surround on an engine that is already initialised must keep it ready, without
    // another init.
    half.setMode(true);
    EXPECT_TRUE(half.ready());
    EXPECT_TRUE(half.surround());
    half.setRearCenter(false);
    auto c = x;
    RunBlocks([&](float* p, int n, int ch, int r) { half.process(p, n, ch, r); }, c, 2, kRate, 512);
    for (float v : c) ASSERT_TRUE(std::isfinite(v));
}

TEST(SpatialEngine, ReinitialisesForANewRateAndSurvivesBadSamples) {
    SpatialAudioEngine engine;
    ASSERT_TRUE(engine.init(kRate));
    // A second init at another rate must succeed and report the new rate.
    ASSERT_TRUE(engine.init(48000)) << engine.errorText();
    EXPECT_EQ(engine.sampleRate(), 48000);
    auto x = Sine(700, 4800, 2, 48000, 0.5);
    // A NaN and an infinity go into both channels of frame 5. Every output sample must still be
    // finite, and the second half must still carry energy, so one bad frame cannot silence the
    // stream.
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[11] = std::numeric_limits<float>::infinity();
    // Moving the listener while playing fades between filters.
    for (int i = 0; i < 4800; i += 480) {
        // The listener's x steps through values from -3 to 3, changing every 480-frame block, so
        // filters change while audio plays.
        engine.setListener(static_cast<float>(i % 7) - 3, 0, 0);
        engine.process(x.data() + 2 * i, 480, 2, 48000);
    }
    for (float v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Rms(x, 2, 0, 2400, 4800), 0.01);
}

}  // namespace
}  // namespace corvellum
