// The effect state of the running player: the parameters the keys adjust, and the DSP chain
// that follows every playing stream. The player core calls it as its EffectChainPort whenever a
// stream is made or freed, so the effects switched on reach each new stream.
#pragma once

#include <memory>
#include <string>

#include "audio/effect_params.h"
#include "playback/effect_chain_port.h"
#include "playback/player_context.h"

namespace corvellum {

struct DspEffectSettings;

class PlayerEffects final : public EffectChainPort {
  public:
    explicit PlayerEffects(PlayerContext& ctx);
    ~PlayerEffects() override;
    PlayerEffects(const PlayerEffects&) = delete;
    PlayerEffects& operator=(const PlayerEffects&) = delete;

    void attach(engine::Handle stream) override;
    void remove(engine::Handle stream) override;
    void volumeChanged(engine::Handle stream) override;

    EffectParams& params() { return params_; }

    // Start: defaults, then what the settings file stored, the impulse response loaded.
    void load(const DspEffectSettings& stored);
    // Close: the state as the settings file keeps it.
    DspEffectSettings current() const;

    // Commands 230..236 and 240..252; false for any other id.
    bool runCommand(int id);

    // The Options dialog's Browse: the path becomes the convolution's impulse response.
    void useImpulseResponse(const std::string& path);
    // Advanced/LegacyVolume changed while a stream plays: the volume moves between the
    // stream's attribute and the chain's volume stage.
    void legacyVolumeChanged(bool on);

  private:
    struct Chain;
    // Starts loading params_.convolutionIR on the loader thread; `announce` says the outcome
    // when it arrives (a choice the user just made, not the start-up load).
    void loadImpulseResponse(bool announce);
    PlayerContext& ctx_;
    std::unique_ptr<Chain> chain_;
    EffectParams params_;
};

}  // namespace corvellum
