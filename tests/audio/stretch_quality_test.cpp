// Pitch and length of a steady tone through every kind: tempo keeps the pitch and changes the
// length, pitch keeps the length, rate changes both.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/signalsmith_processor.h"
#include "audio_test_tools.h"
#include "processor_rig.h"

namespace corvellum::test {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 3.0;

struct Case {
    const char* name;
    float tempo, pitch, rate;
    double hz;           // expected frequency of a 440 Hz tone
    double lengthScale;  // expected length / source length
};

const Case kCases[] = {
    {"Tempo100", 100.0f, 0.0f, 1.0f, 440.0, 0.5}, {"TempoMinus50", -50.0f, 0.0f, 1.0f, 440.0, 2.0},
    {"Pitch12", 0.0f, 12.0f, 1.0f, 880.0, 1.0},   {"PitchMinus12", 0.0f, -12.0f, 1.0f, 220.0, 1.0},
    {"Rate2", 0.0f, 0.0f, 2.0f, 880.0, 0.5},      {"Unchanged", 0.0f, 0.0f, 1.0f, 440.0, 1.0},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class StretchQualityTest : public ::testing::TestWithParam<std::tuple<Variant, Case>> {};

TEST_P(StretchQualityTest, ToneKeepsPitchAndLengthAsAsked) {
    const auto& [variant, c] = GetParam();
    const int channels = 2;
    const Samples tone = MakeTone(440.0, kSeconds, kRate, channels);
    Rig rig =
        MakeRig(variant, MakeBufferSource(Share(tone), channels, kRate), c.tempo, c.pitch, c.rate);
    ASSERT_TRUE(rig.attached);
    const auto sourceFrames = static_cast<std::int64_t>(kSeconds * kRate);
    const Rendered out = RenderAll(rig.render, channels, sourceFrames * 4);
    ASSERT_TRUE(out.ended);

    const double expectedFrames = sourceFrames * c.lengthScale;
    const std::int64_t audible = AudibleFrames(out.samples, channels);
    // Within one block: a source read for kinds 0 and 1, the stretcher's block for kind 2,
    // whose priming also runs its first latency's worth of source at the unchanged tempo.
    double block = 2048.0;
    if (auto* s = dynamic_cast<SignalsmithProcessor*>(rig.processor.get())) {
        const auto& kit = s->stretcher();
        block = kit.blockSamples() +
                std::fabs(c.lengthScale - 1.0) * (kit.inputLatency() + kit.outputLatency());
    }
    EXPECT_NEAR(static_cast<double>(audible), expectedFrames, block);
    // Measure away from the edges, where stretchers fade in and out.
    const double hz = MeasureFrequency(out.samples, channels, kRate, audible / 4, audible * 3 / 4);
    // Kinds 1 and 2 take rate into their speed only: there it keeps the pitch (the engine
    // applies the player's rate through the stream's frequency instead).
    const bool rateKeepsPitch = variant != Variant::kSoundTouch;
    const double expectedHz = (c.rate != 1.0f && rateKeepsPitch) ? c.hz / c.rate : c.hz;
    EXPECT_NEAR(hz, expectedHz, expectedHz * 0.01);
    EXPECT_LE(Peak(out.samples), 1.0f);

    if (auto* s = dynamic_cast<SignalsmithProcessor*>(rig.processor.get())) {
        EXPECT_EQ(s->stretcher().underruns(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, StretchQualityTest,
    ::testing::Combine(::testing::Values(Variant::kSoundTouch, Variant::kSpeedyLinear,
                                         Variant::kSpeedyNonlinear, Variant::kSignalsmith,
                                         Variant::kSignalsmithCheaper),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) {
        return VariantName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace corvellum::test
