// The effect parameter values and switches, and the operations that set, read and speak them.
// UI thread only. Ids 0..3 mirror Settings Playback/Volume, Pitch, Tempo, Rate; the stream
// effect flags are the Settings Effects/Volume..Rate keys; the reverb follows
// Effects/ReverbAlgorithm.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/effect_params_ports.h"
#include "audio/effect_params_table.h"
#include "audio/tempo_processor.h"
#include "common/announcer.h"
#include "settings/settings.h"

namespace corvellum {

struct EffectParams {
    Settings* settings = nullptr;  // required
    Announcer* announcer = nullptr;
    EffectStreamPort* stream = nullptr;  // null: nothing plays
    EffectDspPort* dsp = nullptr;        // null: no effect chain yet
    // The current tempo processor; empty means CurrentTempoProcessor().
    std::function<TempoProcessor*()> tempo;

    std::array<float, kEffectParamCount> parameterValues{};
    std::array<bool, 8> dspEffectEnabled{};  // index 0 unused: the reverb follows the setting
    std::string convolutionIR;
    int currentParameter = 0;
};

// Sets ids 4..37 to their defaults and 0..3 to the Settings values.
void ResetEffectParameters(EffectParams& fx);

// Clamps to the row's range (Volume: 1 without AllowAmplify), stores and applies. Ids outside
// the table and values that are not numbers are ignored.
void SetEffectParameter(EffectParams& fx, int id, float value);
// Ids 0..3 from Settings, 4..37 stored values, others 0.
float EffectParameterValue(const EffectParams& fx, int id);
// The upper limit in force (Volume depends on AllowAmplify).
float EffectParameterMaximum(const EffectParams& fx, int id);

// Speaks the current parameter when Speech/Effect is on.
void AnnounceEffectParameter(EffectParams& fx);

// Stream effects 0..3 and DSP effects 1..7; the reverb (0) is on when ReverbAlgorithm > 0.
bool IsStreamEffectEnabled(const EffectParams& fx, int index);
void SetStreamEffectEnabled(EffectParams& fx, int index, bool on);
bool IsDspEffectEnabled(const EffectParams& fx, int index);
// Index 1..7 through the chain; others ignored.
void SetDspEffectEnabled(EffectParams& fx, int index, bool on);
// Clamped to 0..3, stored in Effects/ReverbAlgorithm and handed to the chain.
void SetReverbAlgorithm(EffectParams& fx, int algorithm);

}  // namespace corvellum
