// An impulse response recorded at another rate than the stream's is resampled to the stream's
// rate: its echoes come at the same times and the room keeps its loudness.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/convolution_reverb.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

constexpr int kLag = ConvolutionReverb::kPartitionSize;

// A mono response at `rate` whose only tap, of 1, is 100 ms in.
void WriteEchoIr(const std::filesystem::path& path, int rate) {
    std::vector<float> ir(std::size_t(rate) / 5, 0.0f);
    ir[std::size_t(rate) / 10] = 1.0f;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, ir.data(), sf_count_t(ir.size()));
    sf_close(f);
}

TEST(ConvolutionRate, TheResponseFollowsTheStreamRateWhicheverComesFirst) {
    struct Case {
        int irRate, streamRate;
        bool rateBeforeLoad;  // the stream's rate is known when the file is read
    };
    const Case cases[] = {{22050, 44100, false},
                          {22050, 44100, true},
                          {48000, 44100, false},
                          {44100, 96000, true},
                          {44100, 44100, false}};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.irRate) + " Hz response, " + std::to_string(c.streamRate) +
                     " Hz stream" + (c.rateBeforeLoad ? ", rate first" : ", file first"));
        const auto path = dir / ("echo" + std::to_string(c.irRate) + ".wav");
        WriteEchoIr(path, c.irRate);
        ConvolutionReverb conv;
        if (c.rateBeforeLoad) conv.prepareConvolver(c.streamRate);
        ASSERT_TRUE(conv.loadImpulseResponse(path.string()));
        if (!c.rateBeforeLoad) conv.prepareConvolver(c.streamRate);
        EXPECT_EQ(conv.irSampleRate(), c.irRate);
        EXPECT_EQ(conv.irKernelRate(), c.streamRate);
        conv.setMix(100);
        conv.setGainDb(0);

        // A click at the start, played in blocks of 500 frames.
        std::vector<float> x(std::size_t(c.streamRate) / 2 * 2, 0.0f);
        x[0] = x[1] = 0.5f;
        const int frames = int(x.size() / 2);
        for (int i = 0; i < frames; i += 500) {
            conv.process(x.data() + 2 * i, std::min(500, frames - i), 2, c.streamRate);
        }
        int peakAt = 0;
        double sum = 0.0;
        for (int i = 0; i < frames; ++i) {
            if (std::fabs(x[2 * i]) > std::fabs(x[2 * peakAt])) peakAt = i;
            sum += x[2 * i];
        }
        // The echo 100 ms after the click (plus the convolver's one-partition lag)...
        EXPECT_NEAR(peakAt, kLag + c.streamRate / 10, 1);
        // ...carrying the click's energy once: the response's gain is kept.
        EXPECT_NEAR(sum, 0.5, 0.01);
    }
}

}  // namespace
}  // namespace corvellum
