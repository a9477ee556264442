// The mix runs at the device's rate: a stream at that rate passes untouched, any other rate from
// 8 kHz to 384 kHz is converted once, cleanly up to the top of its band.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "engine/output.h"
#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;
using corvellum::test::MakeTone;

class MixRateTest : public EngineTest {
  protected:
    void StartFileOutputAt(int rate) {
        OutputConfig config;
        config.fastAsPossible = true;
        config.bufferMs = 200;
        config.updatePeriodMs = 20;
        config.sampleRate = rate;
        ASSERT_TRUE(InitOutputByName("file:" + outPath().string(), config)) << LastError();
    }

    Audio PlayAt(const std::filesystem::path& file, int deviceRate) {
        StartFileOutputAt(deviceRate);
        EXPECT_EQ(OutputMixRate(), deviceRate);
        const Handle stream = CreateSourceStream(CreateFileSource(file.string(), 0));
        EXPECT_NE(stream, 0u) << LastError();
        if (stream == 0) return {};
        EXPECT_TRUE(Play(stream));
        EXPECT_TRUE(WaitUntilStopped(stream, 30));
        FreeStream(stream);
        return StopAndReadOutput();
    }
};

double Rms(const Audio& a, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t f = from; f < to; ++f)
        sum += double(a.samples[f * a.channels]) * a.samples[f * a.channels];
    return std::sqrt(sum / double(to - from));
}

TEST_F(MixRateTest, AStreamAtTheDeviceRateIsNotResampled) {
    // Noise tells every sample apart; any filter or resampler on the way would change it.
    Audio noise;
    noise.sampleRate = 48000;
    noise.channels = 2;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-0.5f, 0.5f);
    noise.samples.resize(48000 * 2);
    for (float& s : noise.samples) s = level(random);
    const Audio out = PlayAt(writeWav("noise48k.wav", noise), 48000);
    EXPECT_EQ(out.sampleRate, 48000);
    ASSERT_EQ(out.samples.size(), noise.samples.size());
    for (std::size_t i = 0; i < noise.samples.size(); ++i) {
        ASSERT_EQ(out.samples[i], noise.samples[i]) << i;
    }
}

TEST_F(MixRateTest, EveryRateFrom8To384KilohertzPlaysAtItsPitchAndLength) {
    struct Case {
        int fileRate, deviceRate;
    };
    const Case cases[] = {{8000, 48000},   {11025, 44100},  {22050, 48000},  {44100, 48000},
                          {96000, 48000},  {192000, 44100}, {384000, 48000}, {44100, 8000},
                          {48000, 384000}, {8000, 384000}};
    constexpr double kSeconds = 0.5, kHz = 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileRate) + " Hz file on a " + std::to_string(c.deviceRate) +
                     " Hz device");
        const Audio in = MakeTone(kHz, kSeconds, c.fileRate, 2, 0.5);
        const Audio out =
            PlayAt(writeWav("tone" + std::to_string(c.fileRate) + ".wav", in), c.deviceRate);
        ASSERT_EQ(out.sampleRate, c.deviceRate);
        EXPECT_NEAR(double(out.frames()), kSeconds * c.deviceRate, 0.002 * c.deviceRate);
        EXPECT_NEAR(corvellum::test::EstimateFrequency(out), kHz, 10.0);
        const std::size_t edge = out.frames() / 10;
        EXPECT_NEAR(Rms(out, edge, out.frames() - edge), 0.5 / std::sqrt(2.0), 0.005);
    }
}

TEST_F(MixRateTest, AStreamMadeBeforeTheDeviceOpensFollowsTheDeviceRate) {
    // Made while no device runs, the stream cannot know the rate it will be mixed at.
    const Audio in = MakeTone(1000, 0.5, 44100, 2, 0.5);
    const auto path = writeWav("early.wav", in);
    const Handle stream = CreateSourceStream(CreateFileSource(path.string(), 0));
    ASSERT_NE(stream, 0u) << LastError();
    StartFileOutputAt(96000);
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream, 30));
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    ASSERT_EQ(out.sampleRate, 96000);
    EXPECT_NEAR(double(out.frames()), 0.5 * 96000, 200);
    EXPECT_NEAR(corvellum::test::EstimateFrequency(out), 1000.0, 10.0);
}

TEST_F(MixRateTest, ConversionKeepsTonesNearTheTopOfTheBand) {
    // 19 kHz is 86 % of a 44.1 kHz file's band: a coarse converter dulls it, a good one keeps
    // its level, and adds no alias or noise around it.
    const Audio in = MakeTone(19000, 0.5, 44100, 2, 0.5);
    const Audio out = PlayAt(writeWav("high.wav", in), 48000);
    ASSERT_GT(out.frames(), 20000u);
    const std::size_t from = 4000, to = out.frames() - 4000;
    const double inRms = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(20.0 * std::log10(Rms(out, from, to) / inRms), 0.0, 0.1);
    // What is left after taking the 19 kHz sine out (fitted by least squares) is the error.
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double w = 2.0 * M_PI * 19000.0 * double(f) / 48000.0;
        const double s = std::sin(w), co = std::cos(w), x = out.samples[2 * f];
        ss += s * s, sc += s * co, cc += co * co, xs += x * s, xc += x * co;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double w = 2.0 * M_PI * 19000.0 * double(f) / 48000.0;
        const double e = out.samples[2 * f] - (a * std::sin(w) + b * std::cos(w));
        residual += e * e;
    }
    residual = std::sqrt(residual / double(to - from));
    EXPECT_LT(20.0 * std::log10(residual / inRms), -90.0);
}

}  // namespace
}  // namespace corvellum::engine::test
