// The effect chain the player attaches to every playing stream: the DSP effects and the final
// volume stage. The audio layer implements it.
#pragma once

#include "engine/engine.h"

namespace corvellum {

class EffectChainPort {
  public:
    virtual ~EffectChainPort() = default;
    // Attaches what is switched on, the volume stage included (volume and mute applied).
    virtual void attach(engine::Handle stream) = 0;
    // Removes everything attached; called before the stream is freed or replaced.
    virtual void remove(engine::Handle stream) = 0;
    // The volume or mute changed; the volume stage picks the new values up.
    virtual void volumeChanged(engine::Handle stream) = 0;
};

}  // namespace corvellum
