/*
 * Sets up an eight-line feedback delay network's delays, feedback gains and damping. prepare
 * allocates one buffer sized for the largest allowed scale and splits it among the lines. setScale
 * and setDecay store new parameters and call update only when something changed. update derives
 * each line's delay, its per-pass gain for a 60 dB decay, a one-pole damping coefficient from the
 * high-frequency decay, and an output scale that normalises the total energy.
 */
#include "audio/reverb_fdn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvellum {

namespace {
// Mutually prime lengths (samples at 44.1 kHz), about 32 to 63 ms.
constexpr int kBaseDelays[FdnReverb::kLines] = {1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
}  // namespace

// Solves for the one-pole lowpass coefficient b whose gain at `hz` equals `ratio` and keeps the
// root in [0, 1). Ratio 0.5 at 5000 Hz and 44100 Hz gives w = 0.712, with roots 0.670 and 1.49, so
// the pole is 0.670. A ratio of 1 or more, or NaN, gives 0, which means no damping.
float DampingPole(float ratio, float hz, int sampleRate) {
    if (!(ratio < 1.0f) || sampleRate <= 0) return 0.0f;
    ratio = std::max(ratio, 1e-4f);
    // The frequency is held between 10 Hz and 0.45 of the sample rate, which keeps w below
    // Nyquist.
    const double w =
        2 * std::numbers::pi * std::clamp<double>(hz, 10.0, sampleRate * 0.45) / sampleRate;
    // |(1 − b)/(1 − b e^{−jw})|² = r²  →  (r² − 1)b² + 2(1 − r² cos w)b + (r² − 1) = 0.
    const double r2 = static_cast<double>(ratio) * ratio;
    const double a = r2 - 1.0;
    const double bq = 2.0 * (1.0 - r2 * std::cos(w));
    const double disc = std::max(0.0, bq * bq - 4.0 * a * a);
    const double b = (-bq + std::sqrt(disc)) / (2.0 * a);
    const double other = (-bq - std::sqrt(disc)) / (2.0 * a);
    const double pole = (b >= 0.0 && b < 1.0) ? b : other;
    return static_cast<float>(std::clamp(pole, 0.0, 0.9999));
}

void FdnReverb::prepare(int sampleRate, float maxScale) {
    sampleRate_ = sampleRate;
    maxScale_ = std::max(1.0f, maxScale);
    std::size_t total = 0;
    std::array<int, kLines> capacity{};
    for (int i = 0; i < kLines; ++i) {
        capacity[i] =
            static_cast<int>(std::ceil(kBaseDelays[i] * maxScale_ * sampleRate / 44100.0)) + 2;
        total += capacity[i];
    }
    memory_.assign(total, 0.0f);
    float* next = memory_.data();
    for (int i = 0; i < kLines; ++i) {
        // Resetting each Line clears its read position and damping state along with its old buffer
        // pointer.
        lines_[i] = Line{};
        lines_[i].buffer = next;
        lines_[i].capacity = capacity[i];
        next += capacity[i];
    }
    update();
}

void FdnReverb::clear() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Line& line : lines_) line.state = 0.0f;
}

void FdnReverb::setScale(float scale) {
    // A non-finite scale counts as 1, and the value is kept between 0.25 and the maxScale given to
    // prepare.
    scale = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, maxScale_);
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void FdnReverb::setDecay(float seconds, float hfRatio, float hfReferenceHz) {
    if (!std::isfinite(seconds)) seconds = 1.0f;
    if (!std::isfinite(hfRatio)) hfRatio = 0.5f;
    if (!std::isfinite(hfReferenceHz)) hfReferenceHz = 5000.0f;
    seconds = std::clamp(seconds, 0.001f, 100.0f);
    // This early return lets callers pass the same decay every block without recomputing powers
    // for each line.
    if (seconds == decaySeconds_ && hfRatio == hfRatio_ && hfReferenceHz == hfReference_) return;
    decaySeconds_ = seconds;
    hfRatio_ = hfRatio;
    hfReference_ = hfReferenceHz;
    update();
}

void FdnReverb::update() {
    // Before prepare there are no lines to update; prepare calls update again itself.
    if (memory_.empty()) return;
    double energy = 0.0;
    const float hfSeconds = decaySeconds_ * std::clamp(hfRatio_, 0.001f, 1.0f);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines_[i];
        // The delay is capped at capacity - 1, so it always fits the buffer prepare reserved.
        line.delay = std::clamp(
            static_cast<int>(std::lround(kBaseDelays[i] * scale_ * sampleRate_ / 44100.0)), 1,
            line.capacity - 1);
        const double passSeconds = static_cast<double>(line.delay) / sampleRate_;
        // −60 dB over the decay time: gain per pass 10^(−3·delay/T).
        line.gain = static_cast<float>(std::pow(10.0, -3.0 * passSeconds / decaySeconds_));
        const double hfGain = std::pow(10.0, -3.0 * passSeconds / hfSeconds);
        // hfGain / gain is the extra attenuation high frequencies need per pass; it is below 1
        // whenever the high-frequency decay is shorter.
        line.pole = DampingPole(static_cast<float>(hfGain / line.gain), hfReference_, sampleRate_);
        // A gain near 1 would make this term blow up, so its denominator is held at 1e-6 or more.
        energy += 1.0 / std::max(1e-6, 1.0 - static_cast<double>(line.gain) * line.gain);
    }
    // An impulse spreads its energy over about sum(1/(1 − g²)) passes; scale the outputs back so
    // the tail carries roughly the energy of the input.
    outputScale_ = static_cast<float>(1.0 / std::sqrt(energy));
}

}  // namespace corvellum
