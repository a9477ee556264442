#include "audio/effect_volume.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp_util.h"

namespace corvellum {

float VolumeStageGain(float volume, bool muted) {
    if (muted || !std::isfinite(volume) || volume <= 0.0f) return 0.0f;
    // A square law: 0.5 plays at a quarter amplitude, 2.0 at four times, and no more.
    return std::min(volume * volume, kMaxVolumeGain);
}

void ApplyStreamVolume(engine::Handle stream, float volume, bool muted, bool legacy) {
    if (stream == 0) return;
    const float gain = VolumeStageGain(volume, muted);
    const float attribute = legacy ? gain : 1.0f;
    const float linear = legacy ? 1.0f : gain;
    // The value that goes down is written first, so that between the two writes the product
    // never rises above both the old and the new gain.
    float oldAttribute = 0.0f;
    const bool attributeFirst =
        !engine::GetAttribute(stream, engine::Attribute::kVolume, &oldAttribute) ||
        attribute <= oldAttribute;
    if (attributeFirst) engine::SetAttribute(stream, engine::Attribute::kVolume, attribute);
    engine::SetAttribute(stream, engine::Attribute::kGain, linear);
    if (!attributeFirst) engine::SetAttribute(stream, engine::Attribute::kVolume, attribute);
}

float VolumeEffect::streamVolumeAttribute() const {
    return VolumeStageGain(volume(), muted());
}

void VolumeEffect::process(float* interleaved, int frames, int channels, int /*sampleRate*/) {
    if (interleaved == nullptr || frames <= 0 || channels <= 0) return;
    SanitizeBlock(interleaved, frames * channels);
}

}  // namespace corvellum
