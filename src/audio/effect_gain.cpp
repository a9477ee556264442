/*
 * Runs SanitizeBlock over an interleaved block, then multiplies it in place by the preamp's linear
 * gain. The dB setter converts to a linear gain once, so the audio loop only multiplies.
 */
#include "audio/effect_gain.h"

#include "audio/dsp_util.h"

namespace corvellum {

void GainEffect::setGainDb(float db) {
    setGain(DbToGain(db));
}

void GainEffect::process(float* interleaved, int frames, int channels, int /*sampleRate*/) {
    if (interleaved == nullptr || frames <= 0 || channels <= 0) return;
    const int count = frames * channels;
    SanitizeBlock(interleaved, count);
    const float g = gain_.load(std::memory_order_relaxed);
    // At unity gain the multiply is skipped, but the block has still been sanitized.
    if (g == 1.0f) return;
    for (int i = 0; i < count; ++i) interleaved[i] *= g;
}

}  // namespace corvellum
