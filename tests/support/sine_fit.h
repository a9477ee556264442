// Checks that a recorded sine is continuous: fits it on either side of a junction and
// measures how far the output strays from the fits, how far the second half moved against the
// first (a missing or doubled frame moves it by one) and the largest step around the junction.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "support/wav_audio.h"

namespace corvellum::test {

// Frames [first, first + count) of one sine of `hz` starting at `phase` radians, sampled at
// `rate` on every channel: two pieces with adjoining frames are one unbroken tone.
inline Audio SinePiece(int rate, int channels, std::int64_t first, std::int64_t count, double hz,
                       double amplitude, double phase) {
    Audio a;
    a.sampleRate = rate;
    a.channels = channels;
    a.samples.resize(std::size_t(count) * channels);
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = double(first + i) / rate;
        const auto v = float(amplitude * std::sin(2 * std::numbers::pi * hz * t + phase));
        for (int c = 0; c < channels; ++c) a.samples[std::size_t(i) * channels + c] = v;
    }
    return a;
}

// A sine of known frequency fitted over frames [from, to) of channel 0.
struct Fit {
    double amplitude = 0, phase = 0;
    double at(double w, std::int64_t i) const {
        return amplitude * std::sin(w * double(i) + phase);
    }
};

inline Fit FitSine(const Audio& out, double w, std::int64_t from, std::int64_t to) {
    double s = 0, c = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const double x = out.samples[std::size_t(i) * out.channels];
        s += x * std::sin(w * double(i));
        c += x * std::cos(w * double(i));
    }
    s *= 2.0 / double(to - from);
    c *= 2.0 / double(to - from);
    return Fit{std::hypot(s, c), std::atan2(c, s)};
}

struct Heard {
    std::int64_t onset = -1, last = -1;  // first and last frame above a tenth of the tone
    Fit before, after;                   // the sine fitted on either side of the junction
    double shiftFrames = 0;              // how far the second half moved against the first
    double worst = 0;                    // largest distance from the fits, junction left out
    std::int64_t worstAt = -1;           // ... and where it is, from the onset
    double largestStep = 0;              // largest sample-to-sample step around the junction
};

// `junction` is where the second half should start, in output frames after the onset.
inline Heard Measure(const Audio& out, double hz, std::int64_t junction) {
    constexpr std::int64_t kEdge = 256;     // fades at the very start and end
    constexpr std::int64_t kAround = 200;   // resampler settling on either side of the junction
    constexpr std::int64_t kWindow = 4400;  // whole periods at 441 Hz and 1.25 times that
    Heard h;
    const std::size_t n = out.frames();
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(out.samples[i * out.channels]) > 0.04) {
            if (h.onset < 0) h.onset = std::int64_t(i);
            h.last = std::int64_t(i);
        }
    }
    if (h.onset < 0) return h;
    const double w = 2 * std::numbers::pi * hz / out.sampleRate;
    const std::int64_t j = h.onset + junction;
    h.before = FitSine(out, w, j - kAround - kWindow, j - kAround);
    h.after = FitSine(out, w, j + kAround, j + kAround + kWindow);
    const double turn = 2 * std::numbers::pi;
    const double dphi = std::remainder(h.after.phase - h.before.phase, turn);
    h.shiftFrames = -dphi / w;
    auto check = [&](const Fit& fit, std::int64_t from, std::int64_t to) {
        for (std::int64_t i = from; i < to; ++i) {
            for (int ch = 0; ch < out.channels; ++ch) {
                const double e =
                    std::abs(out.samples[std::size_t(i) * out.channels + ch] - fit.at(w, i));
                if (e > h.worst) {
                    h.worst = e;
                    h.worstAt = i - h.onset;
                }
            }
        }
    };
    check(h.before, h.onset + kEdge, j - kAround);
    check(h.after, j + kAround, h.last - kEdge);
    for (std::int64_t i = j - kAround; i < j + kAround; ++i) {
        for (int ch = 0; ch < out.channels; ++ch) {
            const double a = out.samples[std::size_t(i) * out.channels + ch];
            const double b = out.samples[std::size_t(i + 1) * out.channels + ch];
            h.largestStep = std::max(h.largestStep, std::abs(b - a));
        }
    }
    return h;
}

}  // namespace corvellum::test
