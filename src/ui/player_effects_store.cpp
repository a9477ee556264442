// Kept apart from player_effects.cpp: the settings record and the chain header both name the
// effect count, so one file may include only one of them.
#include "audio/effect_params_store.h"
#include "ui/player_effects.h"

namespace corvellum {

void PlayerEffects::load(const DspEffectSettings& stored) {
    ResetEffectParameters(params_);
    ApplyEffectSettings(params_, stored);
    loadImpulseResponse(false);
}

DspEffectSettings PlayerEffects::current() const {
    return CurrentEffectSettings(params_);
}

}  // namespace corvellum
