/*
 * Runs the compressor: set() writes the settings into atomics and process() reads them once per
 * block as a snapshot. Each block turns that snapshot into a linear threshold, make-up gain,
 * exponent and smoothing coefficients, then updates one peak envelope shared by all channels,
 * frame by frame, and scales every channel by the same gain. The envelope carries from block to
 * block and restarts at zero when the block's format changes.
 */
#include "audio/compressor_effect.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

namespace {
// One-pole smoothing coefficient for a time constant in milliseconds.
float SmoothingCoefficient(float ms, int sampleRate) {
    // Zero, negative or NaN times give 0, so the envelope jumps straight to each new peak.
    if (!(ms > 0.0f)) return 0.0f;
    // Example: 20 ms at 44100 Hz gives exp(−1 / 882) ≈ 0.99887.
    return std::exp(-1.0f / (ms * 0.001f * static_cast<float>(sampleRate)));
}
}  // namespace

void CompressorEffect::set(const Settings& s) {
    gainDb_.store(s.gainDb, std::memory_order_relaxed);
    thresholdDb_.store(s.thresholdDb, std::memory_order_relaxed);
    ratio_.store(s.ratio, std::memory_order_relaxed);
    attackMs_.store(s.attackMs, std::memory_order_relaxed);
    releaseMs_.store(s.releaseMs, std::memory_order_relaxed);
}

CompressorEffect::Settings CompressorEffect::settings() const {
    Settings s;
    s.gainDb = gainDb_.load(std::memory_order_relaxed);
    s.thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    s.ratio = ratio_.load(std::memory_order_relaxed);
    s.attackMs = attackMs_.load(std::memory_order_relaxed);
    s.releaseMs = releaseMs_.load(std::memory_order_relaxed);
    return s;
}

void CompressorEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    // When adoptFormat reports a new rate or channel count, the old envelope is dropped.
    if (block.adoptFormat(sampleRate_, channels_)) {
        envelope_ = 0.0f;
    }
    const Settings s = settings();
    // Non-finite settings fall back to unity make-up, a 0 dB threshold and ratio 1; ratios below 1
    // are raised to 1.
    const float makeup = std::isfinite(s.gainDb) ? DbToGain(s.gainDb) : 1.0f;
    const float threshold = std::isfinite(s.thresholdDb) ? DbToGain(s.thresholdDb) : 1.0f;
    const float ratio = std::isfinite(s.ratio) ? std::max(1.0f, s.ratio) : 1.0f;
    // Above the threshold the gain is (level / threshold)^(1/ratio - 1).
    const float exponent = 1.0f / ratio - 1.0f;
    const float attack = SmoothingCoefficient(s.attackMs, sampleRate);
    const float release = SmoothingCoefficient(s.releaseMs, sampleRate);
    const float log2Threshold = FastLog2(threshold);

    float env = envelope_;
    for (int i = 0; i < frames; ++i) {
        float* frame = interleaved + static_cast<std::size_t>(i) * channels;
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch) peak = std::max(peak, std::fabs(frame[ch]));
        // Attack applies while the peak is above the envelope, release while it is below.
        const float coefficient = peak > env ? attack : release;
        env = coefficient * env + (1.0f - coefficient) * peak;
        float g = makeup;
        // Worked in log2: ratio 4 gives exponent −0.75; an envelope four times the threshold gives
        // 2^(−0.75 × 2) ≈ 0.354, so the level becomes 4 × 0.354 ≈ 1.41 × threshold.
        if (env > threshold) g *= FastExp2(exponent * (FastLog2(env) - log2Threshold));
        for (int ch = 0; ch < channels; ++ch) frame[ch] *= g;
    }
    envelope_ = env;
}

}  // namespace corvellum
