/*
 * Adds a stereo feedback-delay-network tail to interleaved blocks in the style of the DX8 reverb.
 * Each block reads the atomic settings, sanitises them and passes the decay time and
 * high-frequency ratio to the FdnReverb core. All channels are averaged into one mono feed for the
 * core. Its left and right outputs are added to even and odd channels, on top of the dry signal at
 * the input gain.
 */
#include "audio/reverb_dx8_effect.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"
#include "audio/effect_block.h"

namespace corvellum {

namespace {
// The frequency at which the high-frequency ratio holds.
constexpr float kHfReferenceHz = 5000.0f;
}  // namespace

void Dx8ReverbEffect::set(const Settings& s) {
    inGain_.store(s.inGainDb, std::memory_order_relaxed);
    mix_.store(s.reverbMixDb, std::memory_order_relaxed);
    time_.store(s.reverbTimeMs, std::memory_order_relaxed);
    ratio_.store(s.highFreqRtRatio, std::memory_order_relaxed);
}

Dx8ReverbEffect::Settings Dx8ReverbEffect::settings() const {
    Settings s;
    s.inGainDb = inGain_.load(std::memory_order_relaxed);
    s.reverbMixDb = mix_.load(std::memory_order_relaxed);
    s.reverbTimeMs = time_.load(std::memory_order_relaxed);
    s.highFreqRtRatio = ratio_.load(std::memory_order_relaxed);
    return s;
}

void Dx8ReverbEffect::process(float* interleaved, int frames, int channels, int sampleRate) {
    const EffectBlock block(interleaved, frames, channels, sampleRate);
    if (!block.usable()) return;
    if (block.adoptFormat(sampleRate_, channels_)) {
        // The core is rebuilt only on a format change, with a maximum scale of 1, so its delay
        // lines never grow beyond their base lengths.
        core_.prepare(sampleRate, 1.0f);
    }
    const Settings s = settings();
    // A non-finite input gain counts as 0 dB, and the result is held between -96 and 0 dB.
    const float inGain =
        DbToGain(std::clamp(std::isfinite(s.inGainDb) ? s.inGainDb : 0.0f, -96.0f, 0.0f));
    const float mixDb = std::isfinite(s.reverbMixDb) ? s.reverbMixDb : -96.0f;
    // At -96 dB or below, or when not finite, the wet gain is exactly 0 rather than a tiny level.
    const float wet = mixDb <= -96.0f ? 0.0f : DbToGain(std::min(mixDb, 0.0f));
    // Milliseconds become seconds; sent every block, but the core skips recomputing when nothing
    // changed.
    core_.setDecay(std::clamp(s.reverbTimeMs, 0.001f, 3000.0f) / 1000.0f,
                   std::clamp(s.highFreqRtRatio, 0.001f, 0.999f), kHfReferenceHz);

    // Dividing by the channel count makes the feed an average of the channels, scaled by the input
    // gain.
    const float inputScale = inGain / static_cast<float>(channels);
    for (int i = 0; i < frames; ++i) {
        float* frame = interleaved + static_cast<std::size_t>(i) * channels;
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch) sum += frame[ch];
        float l, r;
        core_.processFrame(sum * inputScale, &l, &r);
        if (channels == 1) {
            // A mono stream gets the mean of the two reverb outputs.
            frame[0] = frame[0] * inGain + wet * 0.5f * (l + r);
        } else {
            for (int ch = 0; ch < channels; ++ch)
                frame[ch] = frame[ch] * inGain + wet * ((ch % 2 == 0) ? l : r);
        }
    }
}

}  // namespace corvellum
