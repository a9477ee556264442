// The real ports of the effect parameters: the DSP effect chain, and the engine stream the
// player keeps in its state.
#pragma once

#include "audio/effect_params_ports.h"
#include "engine/engine.h"

namespace corvellum {

class DspEffectChain;

class ChainEffectDsp : public EffectDspPort {
  public:
    explicit ChainEffectDsp(DspEffectChain& chain) : chain_(chain) {}
    void setParameter(int id, float value) override;
    void setVolume(float volume) override;
    void setEffectEnabled(int index, bool on) override;
    void setReverbAlgorithm(int algorithm) override;

  private:
    DspEffectChain& chain_;
};

// Reads the player's fields through pointers, so it always sees what plays now.
class EngineEffectStream : public EffectStreamPort {
  public:
    EngineEffectStream(const engine::Handle* stream, const bool* live, const float* sourceRate)
        : stream_(stream), live_(live), sourceRate_(sourceRate) {}
    bool hasStream() const override { return stream_ && *stream_ != 0; }
    bool isLive() const override { return live_ && *live_; }
    void setRate(float factor) override;

  private:
    const engine::Handle* stream_;
    const bool* live_;
    const float* sourceRate_;
};

}  // namespace corvellum
