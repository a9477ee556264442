/*
 * Runs one peaking EQ band over interleaved audio, with one biquad per channel.
 * PeakingCoefficients derives the filter from sample rate, centre, gain and bandwidth. process
 * rebuilds the coefficients only when a stored setting changes, and resets its state when the
 * block format changes. When the gain drops to 0 dB, process cross-fades from the filtered to the
 * dry signal over kBypassFadeFrames, then stops the filter.
 */
#include "audio/eq_peak_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

namespace {
// About 10 ms at 44.1 kHz.
constexpr int kBypassFadeFrames = 441;
}  // namespace

BiquadCoefficients PeakingCoefficients(double sampleRate, double centreHz, double gainDb,
                                       double bandwidthOctaves) {
    BiquadCoefficients c;
    // Returns default-constructed coefficients for a rate that is not positive (or is NaN), or a
    // centre or gain that is not finite.
    if (!(sampleRate > 0) || !std::isfinite(centreHz) || !std::isfinite(gainDb)) return c;
    const double nyquist = sampleRate / 2;
    // The centre is clamped to 1 Hz..98% of Nyquist, so 30000 Hz at 44100 Hz becomes 21609 Hz.
    const double f0 = std::clamp(centreHz, 1.0, nyquist * 0.98);
    // A non-finite bandwidth falls back to one octave, then is held to 0.01..10 octaves.
    const double bw =
        std::clamp(std::isfinite(bandwidthOctaves) ? bandwidthOctaves : 1.0, 0.01, 10.0);
    // Dividing the dB by 40 gives the square root of the 20 dB amplitude law: +6 dB gives about
    // 1.41.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double sinW = std::sin(w0);
    // Converts the bandwidth in octaves to alpha, with the w0/sin(w0) factor correcting for
    // frequency warping.
    const double alpha = sinW * std::sinh(std::log(2.0) / 2 * bw * w0 / sinW);
    const double a0 = 1 + alpha / a;
    c.b0 = (1 + alpha * a) / a0;
    c.b1 = -2 * std::cos(w0) / a0;
    c.b2 = (1 - alpha * a) / a0;
    // In a peaking filter a1 equals b1, so the value is reused.
    c.a1 = c.b1;
    c.a2 = (1 - alpha / a) / a0;
    return c;
}

PeakEqEffect::PeakEqEffect(float centreHz, float gainDb, float bandwidthOctaves)
    : centreHz_(centreHz), gainDb_(gainDb), bandwidth_(bandwidthOctaves) {}

void PeakEqEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    // When adoptFormat reports a new rate or channel count, the old state is dropped, and
    // usedCentre_ of -1 forces new coefficients.
    if (block.adoptFormat(sampleRate_, channels_)) {
        z1_.fill(0);
        z2_.fill(0);
        usedCentre_ = -1;
        fading_ = running_ = false;
    }
    const float centre = centreHz_.load(std::memory_order_relaxed);
    const float gain = gainDb_.load(std::memory_order_relaxed);
    const float bandwidth = bandwidth_.load(std::memory_order_relaxed);
    // Only exactly 0 dB counts as flat; any nonzero gain keeps the filter running.
    const bool flat = gain == 0.0f;
    if (flat && !running_) return;  // a flat band is an identity
    if (flat) {
        // The last filter keeps running while the dry signal fades in over it, so the band's
        // ringing is never cut off.
        if (!fading_) {
            fading_ = true;
            fadeDone_ = 0;
        }
    } else {
        running_ = true;
        fading_ = false;
        // Exact float compares mean any change rebuilds the coefficients, while steady settings
        // cost nothing per block.
        if (centre != usedCentre_ || gain != usedGain_ || bandwidth != usedBandwidth_) {
            coefficients_ = PeakingCoefficients(sampleRate, centre, gain, bandwidth);
            usedCentre_ = centre;
            usedGain_ = gain;
            usedBandwidth_ = bandwidth;
        }
    }
    const BiquadCoefficients c = coefficients_;
    // Channels past kMaxChannels have no state slots and pass through unfiltered.
    const int used = std::min(channels, kMaxChannels);
    for (int ch = 0; ch < used; ++ch) {
        // The state is held in locals across the frame loop and written back afterwards.
        double z1 = z1_[ch], z2 = z2_[ch];
        float* p = interleaved + ch;
        for (int i = 0; i < frames; ++i, p += channels) {
            // Transposed direct form II in double precision: low-frequency bands at high rates
            // stay accurate.
            const double x = *p;
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            if (fading_) {
                // Past the fade the sample is left as it came.
                const double dry = double(fadeDone_ + i + 1) / kBypassFadeFrames;
                if (dry < 1.0) *p = static_cast<float>(y + (x - y) * dry);
            } else {
                *p = static_cast<float>(y);
            }
        }
        z1_[ch] = z1;
        z2_[ch] = z2;
    }
    if (fading_) {
        fadeDone_ += frames;
        // After 441 frames the filter stops and its state is cleared, so the next nonzero gain
        // starts from silence.
        if (fadeDone_ >= kBypassFadeFrames) {
            fading_ = false;
            running_ = false;
            z1_.fill(0);
            z2_.fill(0);
            usedCentre_ = -1;  // coefficients are made afresh when the band comes back
        }
    }
}

}  // namespace corvellum
