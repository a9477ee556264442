// The keyboard operations on the effect parameters: walking the available ones, adjusting,
// resetting, the range ends, and switching stream and DSP effects. Each speaks its result.
#pragma once

#include <vector>

#include "audio/effect_params.h"

namespace corvellum {

// Ids that take part in cycling now, in table order.
std::vector<int> AvailableEffectParameters(const EffectParams& fx);

// direction -1 or +1; stops at either end of the list.
void SelectEffectParameter(EffectParams& fx, int direction);
// direction +1 (Up) or -1 (Down): one step, a semitone for Rate in RateStepMode 1.
void AdjustEffectParameter(EffectParams& fx, int direction);
void ResetEffectParameter(EffectParams& fx);
void SetEffectParameterToMinimum(EffectParams& fx);
void SetEffectParameterToMaximum(EffectParams& fx);

// 0..3: Volume, Pitch, Tempo, Rate in or out of cycling; the value is untouched.
void ToggleStreamEffect(EffectParams& fx, int index);
// 1..7 switch an effect; 0 cycles the reverb algorithm Off, Freeverb, DX8, I3DL2.
void ToggleDspEffect(EffectParams& fx, int index);

}  // namespace corvellum
