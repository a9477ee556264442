// An equaliser band set back to 0 dB fades into the dry signal: no step where it stops
// filtering, and the dry signal untouched after the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/eq_peak_effect.h"
#include "effects_test_signals.h"

namespace corvellum {
namespace {

constexpr int kRate = 44100;

struct FlatCase {
    float gainDb;
    double toneHz;
    int blockFrames;
};

class PeakEqToFlat : public ::testing::TestWithParam<FlatCase> {};

TEST_P(PeakEqToFlat, ReachingZeroDbMakesNoStep) {
    const FlatCase c = GetParam();
    constexpr double kAmplitude = 0.2;
    PeakEqEffect band(1000.0f, c.gainDb, 2.5f);
    const std::vector<float> dry = test::Sine(c.toneHz, kRate, 2, kRate, kAmplitude);
    std::vector<float> wet = dry;
    const int switchAt = c.blockFrames * (kRate / 4 / c.blockFrames);
    for (int at = 0; at < kRate; at += c.blockFrames) {
        if (at == switchAt) band.setGainDb(0.0f);
        const int n = std::min(c.blockFrames, kRate - at);
        band.process(wet.data() + std::size_t(at) * 2, n, 2, kRate);
    }
    // The loudest a sample-to-sample move of the boosted tone can be, with some room.
    const double loudest = kAmplitude * std::pow(10.0, std::max(0.0f, c.gainDb) / 20.0);
    const double allowed = 1.3 * loudest * 2 * M_PI * c.toneHz / kRate + 0.01;
    double largest = 0.0;
    for (int i = switchAt - 256; i < switchAt + 2048; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            largest = std::max(largest, double(std::fabs(wet[std::size_t(i + 1) * 2 + ch] -
                                                         wet[std::size_t(i) * 2 + ch])));
        }
    }
    EXPECT_LT(largest, allowed);
    // Once faded (well within 50 ms) the band passes the dry samples exactly.
    const int settled = switchAt + kRate / 20;
    std::size_t differing = 0;
    for (std::size_t i = std::size_t(settled) * 2; i < dry.size(); ++i)
        differing += wet[i] != dry[i];
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bands, PeakEqToFlat,
                         ::testing::Values(FlatCase{12.0f, 1000.0, 512},
                                           FlatCase{-12.0f, 1000.0, 512},
                                           FlatCase{12.0f, 700.0, 64},
                                           FlatCase{6.0f, 1500.0, 4096}));

}  // namespace
}  // namespace corvellum
