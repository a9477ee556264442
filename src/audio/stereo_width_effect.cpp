/*
 * Widens or narrows a stereo stream by splitting each frame into mid and side, scaling the side by
 * width() and recombining.
 */
#include "audio/stereo_width_effect.h"

#include "audio/dsp_util.h"

namespace corvellum {

void StereoWidthEffect::process(float* interleaved, int frames, int channels, int /*sampleRate*/) {
    if (interleaved == nullptr || frames <= 0 || channels != 2) return;
    SanitizeBlock(interleaved, frames * 2);
    const float w = width();
    for (int i = 0; i < frames; ++i) {
        const float l = interleaved[2 * i];
        const float r = interleaved[2 * i + 1];
        const float m = (l + r) * 0.5f;
        // For example, l = 1 and r = 0 give m = 0.5 and s = 0.5 × w, so a width of 0 yields 0.5 on
        // both channels.
        const float s = (l - r) * 0.5f * w;
        interleaved[2 * i] = m + s;
        interleaved[2 * i + 1] = m - s;
    }
}

}  // namespace corvellum
