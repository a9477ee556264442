// The effect state of the settings file (sections DSPEffects and DSPParams) applied to the
// parameters at start, and gathered again for saving.
#pragma once

#include "audio/effect_params.h"
#include "settings/dsp_effect_settings.h"

namespace corvellum {

// After ResetEffectParameters: the reverb from Effects/ReverbAlgorithm, the enable flags 1..7,
// the impulse-response path, then every stored parameter (clamped); a parameter that is not
// stored keeps its value.
void ApplyEffectSettings(EffectParams& fx, const DspEffectSettings& stored);

// The current state in the form SaveSettings writes.
DspEffectSettings CurrentEffectSettings(const EffectParams& fx);

}  // namespace corvellum
