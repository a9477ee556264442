/*
 * Moves the DSP effect state between its settings-file form and the live parameters.
 * ApplyEffectSettings pushes it through the setters so that clamping and the chain both take
 * effect. CurrentEffectSettings reads it back through the getters.
 */
#include "audio/effect_params_store.h"

namespace corvellum {

void ApplyEffectSettings(EffectParams& fx, const DspEffectSettings& stored) {
    // The reverb comes from Effects/ReverbAlgorithm rather than the stored flags, so the loop
    // below starts at index 1.
    SetReverbAlgorithm(fx, fx.settings->effects.reverbAlgorithm);
    for (int i = 1; i < kDspEffectCount; ++i) SetDspEffectEnabled(fx, i, stored.enabled[i]);
    fx.convolutionIR = stored.convolutionIR;
    for (int id = kFirstDspParameter; id <= kLastDspParameter; ++id) {
        const auto& value = stored.parameters[id - kFirstDspParameter];
        // An empty optional leaves that parameter at its current value.
        if (value) SetEffectParameter(fx, id, *value);
    }
}

DspEffectSettings CurrentEffectSettings(const EffectParams& fx) {
    DspEffectSettings out;
    for (int i = 0; i < kDspEffectCount; ++i) out.enabled[i] = IsDspEffectEnabled(fx, i);
    out.convolutionIR = fx.convolutionIR;
    for (int id = kFirstDspParameter; id <= kLastDspParameter; ++id) {
        out.parameters[id - kFirstDspParameter] = EffectParameterValue(fx, id);
    }
    return out;
}

}  // namespace corvellum
