// The equaliser band and the compressor against their theoretical gains on steady tones.
#include <gtest/gtest.h>

#include "audio/compressor_effect.h"
#include "audio/effect_gain.h"
#include "audio/eq_peak_effect.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

using test::RunBlocks;
using test::Sine;
using test::ToDb;
using test::ToneAmplitude;

constexpr int kRate = 44100;

// Gain in dB that the band applies to a steady tone, measured after the filter has settled.
double BandGainDb(float centre, float gainDb, double toneHz, int rate = kRate) {
    PeakEqEffect band(centre, gainDb, 2.5f);
    const int frames = rate;  // one second
    auto x = Sine(toneHz, frames, 2, rate, 0.25);
    RunBlocks([&](float* b, int n, int c, int r) { band.process(b, n, c, r); }, x, 2, rate, 512);
    const double out = ToneAmplitude(x, 2, 1, rate / 2, frames, toneHz, rate);
    return ToDb(out / 0.25);
}

struct BandCase {
    float centre;
    float gainDb;
    double toneHz;
    double expectedDb;
    double toleranceDb;
};

class PeakEqBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(PeakEqBand, RaisesItsCentreAndSparesDistantTones) {
    const BandCase c = GetParam();
    EXPECT_NEAR(BandGainDb(c.centre, c.gainDb, c.toneHz), c.expectedDb, c.toleranceDb)
        << "centre " << c.centre << " Hz, tone " << c.toneHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Tones, PeakEqBand,
                         ::testing::Values(BandCase{1000, 6, 1000, 6, 0.5},  // at the centre
                                           BandCase{1000, 6, 125, 0, 1.0},   // three octaves below
                                           BandCase{1000, 6, 8000, 0, 1.0},  // three octaves above
                                           BandCase{125, 6, 125, 6, 0.5},    // a bass band
                                           BandCase{125, 6, 1000, 0, 1.0},
                                           BandCase{8000, -15, 8000, -15, 0.5},  // a deep cut
                                           BandCase{1000, 0, 1000, 0, 0.01}));   // flat

TEST(PeakEqBand, FollowsTheStreamRateAndCentreChanges) {
    EXPECT_NEAR(BandGainDb(1000, 6, 1000, 96000), 6.0, 0.5);
    PeakEqEffect band(1000, 6, 2.5f);
    auto warm = Sine(1000, kRate / 4, 2, kRate, 0.25);
    band.process(warm.data(), kRate / 4, 2, kRate);
    band.setCentre(4000);
    auto x = Sine(4000, kRate, 2, kRate, 0.25);
    RunBlocks([&](float* b, int n, int c, int r) { band.process(b, n, c, r); }, x, 2, kRate, 512);
    EXPECT_NEAR(ToDb(ToneAmplitude(x, 2, 0, kRate / 2, kRate, 4000, kRate) / 0.25), 6.0, 0.5);
}

TEST(PreampGain, ScalesEverySample) {
    GainEffect preamp;
    preamp.setGainDb(-6.0f);
    std::vector<float> x = {1.0f, -0.5f, 0.25f};
    preamp.process(x.data(), 3, 1, kRate);
    EXPECT_NEAR(x[0], 0.501187f, 1e-5);
    EXPECT_NEAR(x[1], -0.250594f, 1e-5);
}

double CompressorSteadyGainDb(const CompressorEffect::Settings& s, double toneDb) {
    CompressorEffect compressor;
    compressor.set(s);
    const double amplitude = std::pow(10.0, toneDb / 20.0);
    auto x = Sine(1000, 2 * kRate, 2, kRate, amplitude);
    RunBlocks([&](float* b, int n, int c, int r) { compressor.process(b, n, c, r); }, x, 2, kRate,
              441);
    return ToDb(ToneAmplitude(x, 2, 0, kRate, 2 * kRate, 1000, kRate) / amplitude);
}

TEST(Compressor, SteadyGainFollowsTheRatio) {
    CompressorEffect::Settings s;  // threshold -20 dB, ratio 4
    // 20 dB over the threshold at 4:1 comes out 5 dB over it: 15 dB of reduction.
    EXPECT_NEAR(CompressorSteadyGainDb(s, 0.0), -15.0, 1.0);
    s.ratio = 2.0f;
    EXPECT_NEAR(CompressorSteadyGainDb(s, -10.0), -5.0, 1.0);
    // Below the threshold only the make-up gain acts.
    s.gainDb = 6.0f;
    EXPECT_NEAR(CompressorSteadyGainDb(s, -30.0), 6.0, 0.1);
    // Ratio 1 never compresses.
    s = CompressorEffect::Settings{};
    s.ratio = 1.0f;
    EXPECT_NEAR(CompressorSteadyGainDb(s, 0.0), 0.0, 0.1);
}

TEST(Compressor, AttackIsFastAndReleaseSlow) {
    CompressorEffect compressor;
    CompressorEffect::Settings s;
    s.attackMs = 5.0f;
    s.releaseMs = 500.0f;
    compressor.set(s);
    // Quiet, then loud for half a second, then quiet again.
    const int seg = kRate / 2;
    std::vector<float> x;
    for (double amp : {0.01, 1.0, 0.01}) {
        auto part = Sine(1000, seg, 1, kRate, amp);
        x.insert(x.end(), part.begin(), part.end());
    }
    RunBlocks([&](float* b, int n, int c, int r) { compressor.process(b, n, c, r); }, x, 1, kRate,
              256);
    // 50 ms into the loud part the reduction is in place.
    EXPECT_LT(ToDb(ToneAmplitude(x, 1, 0, seg + kRate / 20, seg + kRate / 10, 1000, kRate)), -12.0);
    // 50 ms into the quiet part the gain has not yet recovered: the tone sits well below 0.01.
    const double quiet =
        ToneAmplitude(x, 1, 0, 2 * seg + kRate / 20, 2 * seg + kRate / 10, 1000, kRate);
    EXPECT_LT(ToDb(quiet / 0.01), -6.0);
}

}  // namespace
}  // namespace corvellum
