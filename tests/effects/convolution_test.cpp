// The convolution reverb: exact partitioned convolution against a direct sum, the one-partition
// lag, impulse-response files that fail, and loading while the procedure runs.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "audio/convolution_reverb.h"
#include "effects_test_signals.h"
#include "impulse_response_files.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::WriteIr;

// The IR helper's rate is used for the stream too, so no resampling happens in these tests.
constexpr int kRate = test::kIrRate;
constexpr int kLag = ConvolutionReverb::kPartitionSize;

// Seeded, so each run produces the same noise and the same expected sums.
std::vector<float> Noise(int count, unsigned seed, float amplitude = 0.5f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(count);
    for (float& s : v) s = d(rng);
    return v;
}

// Runs interleaved stereo at `kRate` through `conv` in blocks of `block` frames.
void Convolve(ConvolutionReverb& conv, std::vector<float>& x, int block) {
    test::RunBlocks([&](float* b, int n, int c, int r) { conv.process(b, n, c, r); }, x, 2, kRate,
                    block);
}

class ConvolutionFile : public ::testing::Test {
  protected:
    test::TempDir dir;
};

// A block size of 333 does not divide the partition, yet the output is still the input delayed by
// exactly `kLag` frames, with zeros before it.
TEST_F(ConvolutionFile, UnitImpulseAtFullMixReturnsTheInputOnePartitionLate) {
    WriteIr(dir / "unit.wav", {1.0f}, 1);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "unit.wav").string()));
    EXPECT_EQ(conv.partitionCount(), 1);
    conv.setMix(100);
    conv.setGainDb(0);
    auto x = Noise(2 * 5000, 1);
    const auto input = x;
    Convolve(conv, x, 333);
    for (int i = 0; i < 5000; ++i)
        for (int c = 0; c < 2; ++c) {
            const float expected = i < kLag ? 0.0f : input[2 * (i - kLag) + c];
            ASSERT_NEAR(x[2 * i + c], expected, 1e-5) << "frame " << i;
        }
}

TEST_F(ConvolutionFile, MatchesDirectConvolutionPerSideWithMixAndGain) {
    // A stereo response of 2500 frames: three partitions, the last one partly filled.
    const int irFrames = 2500;
    auto ir = Noise(2 * irFrames, 7, 0.1f);
    WriteIr(dir / "stereo.wav", ir, 2);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "stereo.wav").string()));
    EXPECT_EQ(conv.partitionCount(), 3);
    EXPECT_EQ(conv.irChannels(), 2);
    EXPECT_EQ(conv.irFrames(), irFrames);
    conv.setMix(40);
    conv.setGainDb(6);
    const int frames = 9000;
    auto x = Noise(2 * frames, 3);
    const auto input = x;
    Convolve(conv, x, 500);
    // Mix 40 gives a dry weight of 0.6, and a wet weight of 0.4 × 10^(6/20) ≈ 0.798: the gain
    // applies only to the wet signal.
    const double wet = 0.4 * std::pow(10.0, 6.0 / 20.0), dry = 0.6;
    // Only every 7th frame is checked, to keep the direct sum cheap.
    for (int i = 0; i < frames; i += 7)
        for (int c = 0; c < 2; ++c) {
            double conv_ = 0;
            // The bound `k <= i - kLag` stops the sum at the first input frame; the tolerance
            // absorbs accumulated rounding.
            for (int k = 0; k < irFrames && k <= i - kLag; ++k)
                conv_ += ir[2 * k + c] * input[2 * (i - kLag - k) + c];
            ASSERT_NEAR(x[2 * i + c], dry * input[2 * i + c] + wet * conv_, 2e-4)
                << "frame " << i << " channel " << c;
        }
}

// 1500 frames need two partitions. The one mono channel convolves each side, so the inverted right
// impulse yields the negated response.
TEST_F(ConvolutionFile, MonoResponseServesBothSidesAndPartitionsRoundUp) {
    auto ir = Noise(1500, 9, 0.2f);
    WriteIr(dir / "mono.wav", ir, 1);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "mono.wav").string()));
    EXPECT_EQ(conv.partitionCount(), 2);
    conv.setMix(100);
    std::vector<float> x(2 * 4096, 0.0f);
    x[0] = 1.0f;   // impulse left
    x[1] = -1.0f;  // inverted impulse right
    Convolve(conv, x, 4096);
    for (int k = 0; k < 1500; ++k) {
        ASSERT_NEAR(x[2 * (kLag + k)], ir[k], 1e-5);
        ASSERT_NEAR(x[2 * (kLag + k) + 1], -ir[k], 1e-5);
    }
}

// With no response loaded, with mix 0, and with a one-channel stream, the samples must come back
// bit-for-bit unchanged.
TEST_F(ConvolutionFile, ZeroMixPassesAndNoResponsePasses) {
    ConvolutionReverb empty;
    auto x = Noise(2 * 3000, 4);
    const auto input = x;
    Convolve(empty, x, 256);
    EXPECT_EQ(x, input);

    WriteIr(dir / "ir.wav", Noise(3000, 5), 1);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "ir.wav").string()));
    conv.setMix(0);
    Convolve(conv, x, 256);
    EXPECT_EQ(x, input);
    // Mono streams pass unchanged.
    conv.setMix(100);
    auto mono = Noise(3000, 6);
    const auto monoInput = mono;
    conv.process(mono.data(), 3000, 1, kRate);
    EXPECT_EQ(mono, monoInput);
}

// Each failing load returns false and leaves the earlier unit response in place: its path is kept,
// and audio still comes out as the input delayed by `kLag`.
TEST_F(ConvolutionFile, BadFilesFailAndKeepThePreviousResponse) {
    WriteIr(dir / "good.wav", {1.0f}, 1);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "good.wav").string()));

    test::WriteFile(dir / "empty.wav", "");
    // A header that stops short after a few bytes of the format chunk.
    test::WriteFile(dir / "corrupt.wav", std::string("RIFF\x10\x00\x00\x00WAVEfmt garbage", 24));
    WriteIr(dir / "no_frames.wav", {}, 2);
    // 26.3 million 8-bit frames decode to more than 100 MiB of float data.
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        SNDFILE* f = sf_open((dir / "huge.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> zeros(1 << 20, 0);
        // There are 26 writes of 1,048,576 frames plus 200,000 more. As one-channel float data
        // that comes to over 100 MiB, which the loader must refuse.
        for (int i = 0; i < 26; ++i) sf_writef_short(f, zeros.data(), zeros.size());
        sf_writef_short(f, zeros.data(), 200000);
        sf_close(f);
    }
    for (const char* name :
         {"missing.wav", "empty.wav", "corrupt.wav", "no_frames.wav", "huge.wav"})
        EXPECT_FALSE(conv.loadImpulseResponse((dir / name).string())) << name;
    EXPECT_EQ(conv.irPath(), (dir / "good.wav").string());

    conv.setMix(100);
    auto x = Noise(2 * 3000, 8);
    const auto input = x;
    Convolve(conv, x, 512);
    EXPECT_NEAR(x[2 * 2000], input[2 * (2000 - kLag)], 1e-5);
}

// Only channels 0 and 1 feed left and right. The 1.0 on channel 5 would otherwise make the left
// output at `kLag` 1.5 rather than 0.5.
TEST_F(ConvolutionFile, EightChannelResponseUsesItsFirstTwoChannels) {
    std::vector<float> ir(8 * 10, 0.0f);
    ir[0] = 0.5f;           // channel 0: 0.5 at tap 0
    ir[8 * 3 + 1] = 0.25f;  // channel 1: 0.25 at tap 3
    ir[8 * 0 + 5] = 1.0f;   // further channels are ignored
    WriteIr(dir / "eight.wav", ir, 8);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "eight.wav").string()));
    conv.setMix(100);
    std::vector<float> x(2 * 2048, 0.0f);
    x[0] = x[1] = 1.0f;
    Convolve(conv, x, 2048);
    EXPECT_NEAR(x[2 * kLag], 0.5f, 1e-6);
    EXPECT_NEAR(x[2 * kLag + 1], 0.0f, 1e-6);
    EXPECT_NEAR(x[2 * (kLag + 3) + 1], 0.25f, 1e-6);
}

// 200 loads alternating two responses run while another thread plays an impulse train through the
// same object. That thread's flag records any output it judged wrong; it is read only after
// `join`.
TEST_F(ConvolutionFile, LoadingWhileTheProcedureRunsSwapsCleanly) {
    WriteIr(dir / "a.wav", {1.0f}, 1);
    std::vector<float> half(3000, 0.0f);
    half[0] = 0.5f;
    WriteIr(dir / "b.wav", half, 1);
    ConvolutionReverb conv;
    ASSERT_TRUE(conv.loadImpulseResponse((dir / "a.wav").string()));
    conv.setMix(100);
    std::atomic<bool> stop{false};
    std::atomic<bool> badOutput{false};
    std::thread audio = test::PlayImpulseTrain(conv, stop, badOutput);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(conv.loadImpulseResponse((dir / (i % 2 ? "a.wav" : "b.wav")).string()));
    stop = true;
    audio.join();
    EXPECT_FALSE(badOutput.load());
}

}  // namespace
}  // namespace corvellum
