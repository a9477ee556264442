// Impulse-response files for the convolution tests, and a stand-in audio thread that plays an
// impulse train through a convolver while a test swaps its response.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/convolution_reverb.h"

namespace corvellum::test {

inline constexpr int kIrRate = 44100;

// Writes a WAV with libsndfile (float samples unless `format` says otherwise); `samples`
// interleaved.
inline void WriteIr(const std::filesystem::path& path, const std::vector<float>& samples,
                    int channels, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = kIrRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

// Runs blocks holding an impulse every 64 frames through `conv` until `stop`; with responses
// whose only tap is at 0 and at most 1, the wet output is 0 or a tap's gain at every frame,
// whatever the moment of a swap: anything beyond sets `badOutput`.
inline std::thread PlayImpulseTrain(ConvolutionReverb& conv, std::atomic<bool>& stop,
                                    std::atomic<bool>& badOutput) {
    return std::thread([&conv, &stop, &badOutput] {
        std::vector<float> block(2 * 256);
        long n = 0;
        while (!stop.load()) {
            for (int i = 0; i < 256; ++i)
                block[2 * i] = block[2 * i + 1] = ((n + i) % 64 == 0) ? 1.0f : 0.0f;
            n += 256;
            conv.process(block.data(), 256, 2, kIrRate);
            for (float v : block)
                if (!std::isfinite(v) || std::fabs(v) > 1.0001f) badOutput = true;
        }
    });
}

}  // namespace corvellum::test
