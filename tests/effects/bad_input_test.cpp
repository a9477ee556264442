// Non-finite samples must be flushed on entry: an effect fed NaN and infinity behaves afterwards
// exactly like one fed silence in their place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "audio/center_cancel_processor.h"
#include "audio/compressor_effect.h"
#include "audio/echo_effect.h"
#include "audio/effect_gain.h"
#include "audio/effect_volume.h"
#include "audio/eq_peak_effect.h"
#include "audio/freeverb_effect.h"
#include "audio/reverb_dx8_effect.h"
#include "audio/reverb_i3dl2_effect.h"
#include "audio/stereo_width_effect.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

constexpr int kRate = 44100;

// One effect under test; `name` becomes the suffix of the test instance's name.
struct Subject {
    std::string name;
    std::function<test::Process()> make;  // a fresh effect behind a process function
};

// Each call of `make` builds a new effect, so the two runs in a test share no state. The
// shared_ptr lets the copyable process function own the effect.
template <typename Effect>
Subject Make(std::string name, std::function<void(Effect&)> setup = {}) {
    return {name, [setup] {
                auto effect = std::make_shared<Effect>();
                if (setup) setup(*effect);
                return [effect](float* b, int n, int c, int r) { effect->process(b, n, c, r); };
            }};
}

class NonFiniteInput : public ::testing::TestWithParam<Subject> {};

// Injects non-finite samples into one copy of a sine and zeros at the same places into another.
// Both copies then run through twin effects, and the test requires bit-identical results.
TEST_P(NonFiniteInput, IsFlushedAndLeavesNoTrace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto poisoned = test::Sine(330, 8192, 2, kRate, 0.5);
    auto clean = poisoned;
    for (int i : {0, 1, 100, 2047, 4000, 4001}) {
        // Odd indexes get +inf, index 4000 gets -inf and the others get NaN. With 512-frame stereo
        // blocks (1024 samples), index 2047 is the last right sample of the second block.
        poisoned[i] = (i % 2) ? inf : (i == 4000 ? -inf : nan);
        clean[i] = 0.0f;
    }
    auto a = GetParam().make();
    auto b = GetParam().make();
    test::RunBlocks(a, poisoned, 2, kRate, 512);
    test::RunBlocks(b, clean, 2, kRate, 512);
    // A clean tail played afterwards catches any poison held in delay lines or filter state beyond
    // the poisoned span.
    auto tailA = test::Sine(330, 16384, 2, kRate, 0.5);
    auto tailB = tailA;
    test::RunBlocks(a, tailA, 2, kRate, 512);
    test::RunBlocks(b, tailB, 2, kRate, 512);
    for (std::size_t i = 0; i < poisoned.size(); ++i) {
        ASSERT_TRUE(std::isfinite(poisoned[i])) << i;
        // Exact equality means a flushed sample must act as precisely 0, not merely as something
        // finite.
        ASSERT_EQ(poisoned[i], clean[i]) << i;
    }
    for (std::size_t i = 0; i < tailA.size(); ++i) ASSERT_EQ(tailA[i], tailB[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, NonFiniteInput,
    ::testing::Values(
        Make<FreeverbEffect>("Freeverb"), Make<Dx8ReverbEffect>("Dx8Reverb"),
        Make<I3dl2ReverbEffect>("I3dl2Reverb"), Make<EchoEffect>("Echo"),
        Make<PeakEqEffect>("PeakEq", [](PeakEqEffect& e) { e.setGainDb(9); }),
        Make<GainEffect>("Preamp", [](GainEffect& e) { e.setGainDb(-3); }),
        Make<CompressorEffect>("Compressor"),
        Make<StereoWidthEffect>("StereoWidth", [](StereoWidthEffect& e) { e.setWidth(1.5f); }),
        Make<CenterCancelProcessor>("CenterCancel",
                                    [](CenterCancelProcessor& e) { e.setAmount(0.8f); }),
        Make<VolumeEffect>("Volume", [](VolumeEffect& e) { e.setVolume(0.8f); })),
    [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

// The input is 60 s of stereo with a single 1e-3 impulse, so the feedback has far longer than
// needed to decay.
TEST(Denormals, RecursiveTailsEndInExactSilence) {
    // After an impulse and a long silence, the feedback paths reach true zero rather than
    // lingering as denormal values (which would cost CPU on every sample).
    FreeverbEffect freeverb;
    EchoEffect echo;
    EchoEffect::Settings s;
    s.feedback = 0.9f;
    s.delaySeconds = 0.01f;
    echo.set(s);
    for (test::Process p :
         {test::Process([&](float*b, int n, int c, int r) { freeverb.process(b, n, c, r); }),
          test::Process([&](float*b, int n, int c, int r) { echo.process(b, n, c, r); })}) {
        std::vector<float> x(2 * 60 * kRate, 0.0f);
        x[0] = 1e-3f;
        test::RunBlocks(p, x, 2, kRate, 1024);
        // Checks only the final block: 2 × 1024 samples.
        const int last = static_cast<int>(x.size()) - 2 * 1024;
        for (std::size_t i = last; i < x.size(); ++i) {
            ASSERT_NE(std::fpclassify(x[i]), FP_SUBNORMAL) << i;
            ASSERT_EQ(x[i], 0.0f) << i;
        }
    }
}

}  // namespace
}  // namespace corvellum
