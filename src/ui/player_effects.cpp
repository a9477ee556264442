/*
 * Holds the running player's effect parameters and the DSP chain applied to whichever stream is
 * playing. The constructor wires the parameters to two ports into the chain and seeds EQ and
 * legacy volume from the settings. The player core then calls attach, remove and volumeChanged as
 * streams come and go. Key commands reach runCommand, which hands them to the effect-cycle
 * functions working on params_. Impulse responses are loaded off the UI thread by a loader created
 * on first use; its completion callback runs back on the UI thread.
 */
#include "ui/player_effects.h"

#include "audio/convolution_reverb.h"
#include "audio/effect_chain.h"
#include "audio/effect_cycle.h"
#include "audio/effect_params_chain.h"
#include "audio/impulse_response_loader.h"
#include "audio/spatial_engine.h"
#include "engine/engine.h"
#include "i18n/translate.h"
#include "playback/player_feedback.h"
#include "shell/command_ids.h"

namespace corvellum {

// The chain holds references to the convolver and the 3D engine: they are built first.
struct PlayerEffects::Chain {
    ConvolutionReverb convolver;
    SpatialAudioEngine spatial;
    // Members are built in declaration order, so dsp must stay below the convolver and the 3D
    // engine it refers to.
    DspEffectChain dsp{convolver, spatial};
    ChainEffectDsp dspPort{dsp};
    EngineEffectStream streamPort;
    // Last, so that it is cancelled and joined before the convolver goes.
    std::unique_ptr<ImpulseResponseLoader> irLoader;

    // streamPort keeps pointers into the player state, so it reads the current stream, live flag
    // and source rate at each use.
    explicit Chain(PlayerState& s) : streamPort(&s.playStream, &s.isLive, &s.sourceRate) {}
};

PlayerEffects::PlayerEffects(PlayerContext& ctx)
    : ctx_(ctx), chain_(std::make_unique<Chain>(ctx.state)) {
    // params_ works through these two ports, so parameter changes reach the stream and the chain.
    params_.settings = &ctx_.settings;
    params_.announcer = ctx_.announcer;
    params_.stream = &chain_->streamPort;
    params_.dsp = &chain_->dspPort;
    const AdvancedSection& a = ctx_.settings.advanced;
    // EQ frequencies and legacy volume are set before any stream is attached.
    chain_->dsp.setEqFrequencies(a.eqBassFreq, a.eqMidFreq, a.eqTrebleFreq);
    chain_->dsp.setLegacyVolume(a.legacyVolume);
    chain_->dsp.setSpatialErrorHandler([this](const std::string& text) {
        // The chain has switched the effect off; the parameters must agree with it.
        params_.dspEffectEnabled[kDspSpatial] = false;
        // An empty text switches the parameter off silently; a message is shown only when the UI
        // exists.
        if (!text.empty() && ctx_.ui) {
            ctx_.ui->showMessage(text, Translate("3D Audio Error"), MessageIcon::kError,
                                 MessageButtons::kOk);
        }
    });
}

PlayerEffects::~PlayerEffects() {
    // Runs before chain_ is freed, so the effects come off the current stream while the chain
    // still exists.
    chain_->dsp.removeDspEffects();
}

void PlayerEffects::attach(engine::Handle stream) {
    // The stream is set first so that every setter below applies to it. Legacy volume goes before
    // volume so the volume lands in the right place, and the effects are applied last.
    chain_->dsp.setStream(stream);
    chain_->dsp.setLegacyVolume(ctx_.settings.advanced.legacyVolume);
    chain_->dsp.setVolume(ctx_.settings.playback.volume);
    chain_->dsp.setMuted(ctx_.state.muted);
    chain_->dsp.applyDspEffects();
}

void PlayerEffects::remove(engine::Handle stream) {
    // A stream other than the attached one, such as an old stream freed after a new one was
    // attached, leaves the chain untouched.
    if (chain_->dsp.stream() != stream) return;
    chain_->dsp.removeDspEffects();
    // A handle of 0 leaves the chain with no stream until the next attach.
    chain_->dsp.setStream(0);
}

void PlayerEffects::volumeChanged(engine::Handle) {
    // The handle is ignored: the chain's own stream gets the volume and mute from the settings and
    // state.
    chain_->dsp.setVolume(ctx_.settings.playback.volume);
    chain_->dsp.setMuted(ctx_.state.muted);
}

void PlayerEffects::loadImpulseResponse(bool announce) {
    // With no impulse response path set there is nothing to load, and the loader is not created.
    if (params_.convolutionIR.empty()) return;
    Chain& c = *chain_;
    if (!c.irLoader)
        c.irLoader = std::make_unique<ImpulseResponseLoader>(c.convolver, ctx_.dispatcher);
    // A start-up load passes an empty callback, so nothing is announced.
    ImpulseResponseLoader::Done done;
    if (announce) {
        // Runs on the UI thread, only while the loader (and so this object) still exists.
        done = [this](bool loaded, const std::string&) {
            PlayerAnnounce(ctx_, loaded ? Translate("Impulse response loaded")
                                        : Translate("Failed to load impulse response"));
        };
    }
    c.irLoader->load(params_.convolutionIR, std::move(done));
}

void PlayerEffects::useImpulseResponse(const std::string& path) {
    params_.convolutionIR = path;
    loadImpulseResponse(true);
}

void PlayerEffects::legacyVolumeChanged(bool on) {
    // Rewrites both of the stream's volume values, so neither path leaves a stale one.
    chain_->dsp.setLegacyVolume(on);
    // Passes the chain's own stream, so the volume is rewritten on whatever stream is attached.
    volumeChanged(chain_->dsp.stream());
}

bool PlayerEffects::runCommand(int id) {
    EffectParams& fx = params_;
    switch (id) {
        case cmd::kPreviousEffectParameter:
            SelectEffectParameter(fx, -1);
            return true;
        case cmd::kNextEffectParameter:
            SelectEffectParameter(fx, +1);
            return true;
        case cmd::kIncreaseEffectParameter:
            AdjustEffectParameter(fx, +1);
            return true;
        case cmd::kDecreaseEffectParameter:
            AdjustEffectParameter(fx, -1);
            return true;
        case cmd::kResetEffectParameter:
            ResetEffectParameter(fx);
            return true;
        case cmd::kEffectParameterMinimum:
            SetEffectParameterToMinimum(fx);
            return true;
        case cmd::kEffectParameterMaximum:
            SetEffectParameterToMaximum(fx);
            return true;
        case cmd::kToggleCycleVolume:
        case cmd::kToggleCyclePitch:
        case cmd::kToggleCycleTempo:
        case cmd::kToggleCycleRate:
            // The index is the id's distance from the group's first id, so with the ids in the
            // order listed, kToggleCycleTempo maps to 2. The ids must stay consecutive in this
            // order.
            ToggleStreamEffect(fx, id - cmd::kToggleCycleVolume);
            return true;
        case cmd::kCycleReverb:
        case cmd::kToggleEcho:
        case cmd::kToggleEqualizer:
        case cmd::kToggleCompressor:
        case cmd::kToggleStereoWidth:
        case cmd::kToggleCenterCancel:
            // Same scheme from kCycleReverb: reverb is 0 and center cancel is 5. Convolution and
            // 3D audio use their named indices instead.
            ToggleDspEffect(fx, id - cmd::kCycleReverb);
            return true;
        case cmd::kToggleConvolutionReverb:
            ToggleDspEffect(fx, kDspConvolution);
            return true;
        case cmd::kToggle3dAudio:
            ToggleDspEffect(fx, kDspSpatial);
            return true;
        default:
            return false;
    }
}

}  // namespace corvellum
