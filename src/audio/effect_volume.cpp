#include "audio/effect_volume.h"

#include "audio/dsp_util.h"

namespace corvellum {

float VolumeEffect::streamVolumeAttribute() const {
    if (muted()) return 0.0f;
    const float v = volume();
    return v * v;
}

void VolumeEffect::process(float* interleaved, int frames, int channels, int /*sampleRate*/) {
    if (interleaved == nullptr || frames <= 0 || channels <= 0) return;
    if (legacyVolume()) return;
    const int count = frames * channels;
    SanitizeBlock(interleaved, count);
    const float g = muted() ? 0.0f : volume();
    if (!muted() && g == 1.0f) return;
    // A square law: 0.5 plays at a quarter amplitude, 2.0 at four times.
    const float f = g * g;
    for (int i = 0; i < count; ++i) interleaved[i] *= f;
}

}  // namespace corvellum
