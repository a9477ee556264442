// Generated test signals and measurements for the effect tests.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace corvellum::test {

// Interleaved frames of a sine on the chosen channels (others silent).
inline std::vector<float> Sine(double hz, int frames, int channels, int rate, double amplitude,
                               std::vector<int> onChannels = {}) {
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, 0.0f);
    if (onChannels.empty())
        for (int c = 0; c < channels; ++c) onChannels.push_back(c);
    for (int i = 0; i < frames; ++i) {
        const float v =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
        for (int c : onChannels) out[static_cast<std::size_t>(i) * channels + c] = v;
    }
    return out;
}

// Amplitude of the `hz` component of one channel over frames [from, to), by projection on sine
// and cosine (the window should hold whole periods or many of them).
inline double ToneAmplitude(const std::vector<float>& x, int channels, int channel, int from,
                            int to, double hz, int rate) {
    double s = 0, c = 0;
    for (int i = from; i < to; ++i) {
        const double v = x[static_cast<std::size_t>(i) * channels + channel];
        const double phase = 2 * std::numbers::pi * hz * i / rate;
        s += v * std::sin(phase);
        c += v * std::cos(phase);
    }
    const int n = to - from;
    return 2.0 * std::sqrt(s * s + c * c) / n;
}

inline double Rms(const std::vector<float>& x, int channels, int channel, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) {
        const double v = x[static_cast<std::size_t>(i) * channels + channel];
        sum += v * v;
    }
    return std::sqrt(sum / std::max(1, to - from));
}

inline double ToDb(double ratio) {
    return 20.0 * std::log10(ratio);
}

// Feeds a buffer through a processor in blocks of `block` frames, as an engine would.
using Process = std::function<void(float*, int, int, int)>;
inline void RunBlocks(const Process& process, std::vector<float>& x, int channels, int rate,
                      int block) {
    const int frames = static_cast<int>(x.size()) / channels;
    for (int i = 0; i < frames; i += block) {
        const int n = std::min(block, frames - i);
        process(x.data() + static_cast<std::size_t>(i) * channels, n, channels, rate);
    }
}

}  // namespace corvellum::test
