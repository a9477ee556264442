/*
 * Drives the DSP effects on one engine stream. Parameter values for ids 4..37 live in values_,
 * next to per-effect enabled flags, the reverb algorithm and one engine handle per slot, where 0
 * marks an empty slot. applyDspEffects builds each enabled effect whose slot is empty, pushes its
 * stored parameters, and attaches it. The order is reverb, echo, EQ preamp and bands, compressor,
 * stereo width, centre cancel, convolution and spatial, with volume last at its own priority.
 * setParameter stores a value and forwards the whole group to a live effect; values for effects
 * not yet built wait in values_ until the next attach.
 */
#include "audio/effect_chain.h"

#include <cmath>

#include "audio/center_cancel_processor.h"
#include "audio/compressor_effect.h"
#include "audio/convolution_reverb.h"
#include "audio/echo_effect.h"
#include "audio/effect_gain.h"
#include "audio/effect_volume.h"
#include "audio/eq_peak_effect.h"
#include "audio/freeverb_effect.h"
#include "audio/reverb_dx8_effect.h"
#include "audio/reverb_i3dl2_effect.h"
#include "audio/spatial_engine.h"
#include "audio/stereo_width_effect.h"

namespace corvellum {

namespace {
// The width passed to every peak EQ band when it is constructed.
constexpr float kEqBandwidthOctaves = 2.5f;
// Defaults of ids 4..37, in table order.
constexpr float kDefaults[kParameterCount] = {
    1,     0,     0,   1,                // stream parameters (not used here)
    30,    50,    50,  1000, 0.5f, -10,  // reverb: mix, room, damp, DX8 time, ratio, mix
    -1000, 1.49f, 100, 100,              // I3DL2 room, decay, diffusion, density
    300,   40,    30,                    // echo delay, feedback, mix
    0,     0,     0,   0,                // EQ preamp, bass, mid, treble
    -20,   4,     20,  200,  0,          // compressor threshold, ratio, attack, release, gain
    100,   0,     50,  0,                // stereo width, centre cancel, conv mix, conv gain
    100,   45,    0,   0,    1,    0,   0, 0};  // 3D blend, width, rotation, mode, rear, x, y, z

// The lambda captures the shared_ptr by value, so the procedure object holds its own reference to
// the effect. Replacing the pointer in Effects therefore does not destroy an effect the procedure
// still uses.
template <typename T>
engine::DspProc ProcOf(const std::shared_ptr<T>& effect) {
    return [effect](float* b, int n, int c, int r) { effect->process(b, n, c, r); };
}
}  // namespace

// The effect objects. Each attach makes a fresh one (clean state), except the centre-cancel
// processor, which is kept for the run.
struct DspEffectChain::Effects {
    std::shared_ptr<FreeverbEffect> freeverb;
    std::shared_ptr<Dx8ReverbEffect> dx8;
    std::shared_ptr<I3dl2ReverbEffect> i3dl2;
    std::shared_ptr<EchoEffect> echo;
    std::shared_ptr<GainEffect> preamp;
    // Index 0, 1 and 2 are bass, mid and treble, matching parameter ids 18..20 and the slots from
    // kSlotBass onward.
    std::shared_ptr<PeakEqEffect> bands[3];
    std::shared_ptr<CompressorEffect> compressor;
    std::shared_ptr<StereoWidthEffect> width;
    std::shared_ptr<CenterCancelProcessor> centerCancel;
    // Built together with the chain, so volume, mute and legacy settings are kept even before any
    // stream exists.
    std::shared_ptr<VolumeEffect> volume = std::make_shared<VolumeEffect>();
    // These are read only when the bands are built in applyDspEffects.
    float bandHz[3] = {100.0f, 1000.0f, 8000.0f};
};

DspEffectChain::DspEffectChain(ConvolutionReverb& convolver, SpatialAudioEngine& spatial)
    : convolver_(convolver), spatial_(spatial), fx_(std::make_unique<Effects>()) {
    // Ids 0..3 are filled too, although setParameter never changes them.
    for (int id = 0; id < kParameterCount; ++id) values_[id] = kDefaults[id];
}

DspEffectChain::~DspEffectChain() {
    // detach only calls RemoveDsp while a stream is set, but it clears every handle either way.
    removeDspEffects();
}

void DspEffectChain::setSpatialErrorHandler(std::function<void(const std::string&)> handler) {
    spatialError_ = std::move(handler);
}

float DspEffectChain::parameter(int id) const {
    // An out-of-range id reads as 0.
    return id >= 0 && id < kParameterCount ? values_[id] : 0.0f;
}

void DspEffectChain::setParameter(int id, float value) {
    // The value is stored before the push, so an effect that is not attached yet receives it at
    // its next attach.
    if (id < kFirstDspParameter || id >= kParameterCount || !std::isfinite(value)) return;
    values_[id] = value;
    pushParameters(id);
}

void DspEffectChain::setEqFrequencies(float bassHz, float midHz, float trebleHz) {
    // Takes effect when the equaliser is next attached.
    fx_->bandHz[0] = bassHz;
    fx_->bandHz[1] = midHz;
    fx_->bandHz[2] = trebleHz;
}

void DspEffectChain::setVolume(float volume) {
    fx_->volume->setVolume(volume);
    // The settings live in the VolumeEffect; applyVolume also passes them to the stream through
    // ApplyStreamVolume.
    applyVolume();
}

void DspEffectChain::setMuted(bool muted) {
    fx_->volume->setMuted(muted);
    applyVolume();
}

void DspEffectChain::setLegacyVolume(bool on) {
    fx_->volume->setLegacyVolume(on);
    applyVolume();
}

void DspEffectChain::applyVolume() {
    const VolumeEffect& v = *fx_->volume;
    ApplyStreamVolume(stream_, v.volume(), v.muted(), v.legacyVolume());
}

// Hands the current values of the group that `id` belongs to to its effect.
void DspEffectChain::pushParameters(int id) {
    const auto p = [this](int n) { return values_[n]; };
    Effects& fx = *fx_;
    // Each branch acts only when its effect object exists. It always reads the whole group, so any
    // id of the group, such as the first one used at attach, sends every value.
    if (id >= 4 && id <= 6 && fx.freeverb) {
        FreeverbEffect::Settings s;
        s.dryMix = 1 - p(4) / 100;
        // Freeverb takes a mix percent: 30 gives dry 0.7 and wet 0.9, because the wet part is
        // scaled up by 3.
        s.wetMix = p(4) / 100 * 3;
        s.roomSize = p(5) / 100;
        s.damp = p(6) / 100;
        s.width = 1.0f;
        s.mode = 0;
        fx.freeverb->set(s);
    } else if (id >= 7 && id <= 9 && fx.dx8) {
        Dx8ReverbEffect::Settings s;
        s.inGainDb = 0;
        s.reverbMixDb = p(9);
        // DX8 takes its time in ms (id 7), its high-frequency ratio (id 8) and its mix in dB (id
        // 9).
        s.reverbTimeMs = p(7);
        s.highFreqRtRatio = p(8);
        fx.dx8->set(s);
    } else if (id >= 10 && id <= 13 && fx.i3dl2) {
        I3dl2ReverbEffect::Settings s;  // fixed fields keep their defaults
        // The room value is truncated to an integer, for example -1000.
        s.room = static_cast<int>(p(10));
        s.decayTime = p(11);
        s.diffusion = p(12);
        s.density = p(13);
        fx.i3dl2->set(s);
    } else if (id >= 14 && id <= 16 && fx.echo) {
        EchoEffect::Settings s;
        // With the defaults, mix 30 gives dry 0.7 and wet 0.3, feedback 40 gives 0.4, and delay
        // 300 ms gives 0.3 s.
        s.dryMix = 1 - p(16) / 100;
        s.wetMix = p(16) / 100;
        s.feedback = p(15) / 100;
        s.delaySeconds = p(14) / 1000;
        s.stereo = true;
        fx.echo->set(s);
    } else if (id == 17 && fx.preamp) {
        fx.preamp->setGainDb(p(17));
    } else if (id >= 18 && id <= 20 && fx.bands[id - 18]) {
        // id - 18 picks the band, and the stored value is passed to it as a gain in dB.
        fx.bands[id - 18]->setGainDb(p(id));
    } else if (id >= 21 && id <= 25 && fx.compressor) {
        CompressorEffect::Settings s;
        s.thresholdDb = p(21);
        s.ratio = p(22);
        s.attackMs = p(23);
        s.releaseMs = p(24);
        s.gainDb = p(25);
        fx.compressor->set(s);
    } else if (id == 26 && fx.width) {
        fx.width->setWidthPercent(p(26));
    } else if (id == 27 && fx.centerCancel) {
        fx.centerCancel->setAmountPercent(p(27));
    } else if (id == 28) {
        // The convolver and the spatial engine are held by reference and always exist, so ids
        // 28..37 are forwarded even while those effects are off.
        convolver_.setMix(p(28));
    } else if (id == 29) {
        convolver_.setGainDb(p(29));
    } else if (id == 30) {
        spatial_.setBlend(p(30));
    } else if (id == 31) {
        spatial_.setWidth(p(31));
    } else if (id == 32) {
        spatial_.setRotation(p(32));
    } else if (id == 33) {
        // The mode and rear-centre switches are stored as floats and read as on from 0.5 upward.
        spatial_.setMode(p(33) >= 0.5f);
    } else if (id == 34) {
        spatial_.setRearCenter(p(34) >= 0.5f);
    } else if (id >= 35 && id <= 37) {
        // A change to any of x, y or z sends all three coordinates.
        spatial_.setListener(p(35), p(36), p(37));
    }
}

int DspEffectChain::streamRate() const {
    engine::ChannelInfo info;
    // Returns 0 when there is no stream or its info cannot be read, and callers treat 0 as an
    // unknown rate.
    if (stream_ == 0 || !engine::GetChannelInfo(stream_, &info)) return 0;
    return info.sampleRate;
}

void DspEffectChain::attach(Slot slot, int priority, engine::DspProc proc) {
    // If AddDsp returns 0, the slot stays empty and a later applyDspEffects tries it again.
    handles_[slot] = engine::AddDsp(stream_, priority, std::move(proc));
}

void DspEffectChain::detach(Slot slot) {
    // The handle is cleared even when no stream is set, so the slot counts as empty afterwards.
    if (handles_[slot] != 0 && stream_ != 0) engine::RemoveDsp(stream_, handles_[slot]);
    handles_[slot] = 0;
}

void DspEffectChain::applyDspEffects() {
    // The enabled flags are kept, so calling this again after setStream attaches everything that
    // is switched on.
    if (stream_ == 0) return;
    Effects& fx = *fx_;
    // Only empty slots are filled, so calling this again adds no duplicates. Each attach builds a
    // new effect object, so its state starts fresh.
    if (reverbAlgorithm_ > 0 && handles_[kSlotReverb] == 0) {
        if (reverbAlgorithm_ == 1) {
            fx.freeverb = std::make_shared<FreeverbEffect>();
            pushParameters(4);
            attach(kSlotReverb, 0, ProcOf(fx.freeverb));
        } else if (reverbAlgorithm_ == 2) {
            fx.dx8 = std::make_shared<Dx8ReverbEffect>();
            pushParameters(7);
            attach(kSlotReverb, 0, ProcOf(fx.dx8));
        } else {
            fx.i3dl2 = std::make_shared<I3dl2ReverbEffect>();
            pushParameters(10);
            attach(kSlotReverb, 0, ProcOf(fx.i3dl2));
        }
    }
    if (enabled_[kDspEcho] && handles_[kSlotEcho] == 0) {
        fx.echo = std::make_shared<EchoEffect>();
        pushParameters(14);
        attach(kSlotEcho, 0, ProcOf(fx.echo));
    }
    if (enabled_[kDspEq]) {
        if (handles_[kSlotPreamp] == 0) {
            fx.preamp = std::make_shared<GainEffect>();
            pushParameters(17);
            attach(kSlotPreamp, 0, ProcOf(fx.preamp));
        }
        for (int b = 0; b < 3; ++b) {
            const Slot slot = static_cast<Slot>(kSlotBass + b);
            if (handles_[slot] != 0) continue;
            // The bands take their frequency, gain and width in the constructor, so no push is
            // needed before attaching.
            fx.bands[b] =
                std::make_shared<PeakEqEffect>(fx.bandHz[b], values_[18 + b], kEqBandwidthOctaves);
            attach(slot, 0, ProcOf(fx.bands[b]));
        }
    }
    if (enabled_[kDspCompressor] && handles_[kSlotCompressor] == 0) {
        fx.compressor = std::make_shared<CompressorEffect>();
        pushParameters(21);
        attach(kSlotCompressor, 0, ProcOf(fx.compressor));
    }
    if (enabled_[kDspStereoWidth] && handles_[kSlotStereoWidth] == 0) {
        fx.width = std::make_shared<StereoWidthEffect>();
        pushParameters(26);
        attach(kSlotStereoWidth, 0, ProcOf(fx.width));
    }
    if (enabled_[kDspCenterCancel] && handles_[kSlotCenterCancel] == 0) {
        // Created once and reused at every attach, so its state carries over from one attach to
        // the next.
        if (!fx.centerCancel) fx.centerCancel = std::make_shared<CenterCancelProcessor>();
        pushParameters(27);
        attach(kSlotCenterCancel, 0, ProcOf(fx.centerCancel));
    }
    if (enabled_[kDspConvolution] && handles_[kSlotConvolution] == 0) {
        const int rate = streamRate();
        // The convolver is prepared only when the stream rate is known. The procedure is attached
        // in both cases.
        if (rate > 0) convolver_.prepareConvolver(rate);
        pushParameters(28);
        pushParameters(29);
        ConvolutionReverb* conv = &convolver_;
        attach(kSlotConvolution, 0,
               [conv](float* b, int n, int c, int r) { conv->process(b, n, c, r); });
    }
    if (enabled_[kDspSpatial] && handles_[kSlotSpatial] == 0) {
        // All spatial parameters are pushed before init.
        for (int id = 30; id <= 37; ++id) pushParameters(id);
        if (spatial_.init(streamRate())) {
            SpatialAudioEngine* engine3d = &spatial_;
            attach(kSlotSpatial, 0,
                   [engine3d](float* b, int n, int c, int r) { engine3d->process(b, n, c, r); });
        } else {
            // On failure no procedure is attached, the flag is cleared so later calls do not
            // retry, and the handler receives the engine's error text.
            enabled_[kDspSpatial] = false;
            if (spatialError_) spatialError_(spatial_.errorText());
        }
    }
    // The stream volume is set again on every call. The volume procedure is attached last, at
    // kVolumeDspPriority rather than 0.
    applyVolume();
    if (handles_[kSlotVolume] == 0) attach(kSlotVolume, kVolumeDspPriority, ProcOf(fx.volume));
}

void DspEffectChain::removeDspEffects() {
    // The enabled flags and the reverb algorithm are untouched, so applyDspEffects can restore the
    // same set later.
    for (int slot = 0; slot < kSlotCount; ++slot) detach(static_cast<Slot>(slot));
}

void DspEffectChain::setDspEffectEnabled(int index, bool on) {
    if (index < 0 || index >= kDspEffectCount) return;
    const bool was = enabled_[index];
    enabled_[index] = on;
    // Without a stream or a real change, only the flag is updated. Switching on runs the full
    // applyDspEffects, which attaches every enabled effect whose slot is empty.
    if (stream_ == 0 || was == on) return;
    if (on) {
        applyDspEffects();
        return;
    }
    // kDspReverb reaches the default case: reverb is controlled through reverbAlgorithm_, not
    // through enabled_.
    switch (index) {
        case kDspEcho:
            detach(kSlotEcho);
            break;
        case kDspEq:
            // The EQ takes four slots: the preamp and the three bands.
            for (Slot s : {kSlotPreamp, kSlotBass, kSlotMid, kSlotTreble}) detach(s);
            break;
        case kDspCompressor:
            detach(kSlotCompressor);
            break;
        case kDspStereoWidth:
            detach(kSlotStereoWidth);
            break;
        case kDspCenterCancel:
            detach(kSlotCenterCancel);
            break;
        case kDspConvolution:
            detach(kSlotConvolution);
            break;
        case kDspSpatial:
            detach(kSlotSpatial);
            break;
        default:
            break;
    }
}

void DspEffectChain::setReverbAlgorithm(int algorithm) {
    if (algorithm < 0 || algorithm > 3) return;
    // The reverb is detached even when the same algorithm is chosen again, so choosing it again
    // rebuilds it with fresh state; 0 leaves it off.
    detach(kSlotReverb);
    reverbAlgorithm_ = algorithm;
    if (algorithm > 0 && stream_ != 0) applyDspEffects();
}

bool DspEffectChain::isDspEffectEnabled(int index) const {
    if (index == kDspReverb) return reverbAlgorithm_ > 0;
    return index > 0 && index < kDspEffectCount && enabled_[index];
}

bool DspEffectChain::isAttached(int index) const {
    switch (index) {
        case kDspReverb:
            return handles_[kSlotReverb] != 0;
        case kDspEcho:
            return handles_[kSlotEcho] != 0;
        case kDspEq:
            // The EQ counts as attached by its preamp slot alone.
            return handles_[kSlotPreamp] != 0;
        case kDspCompressor:
            return handles_[kSlotCompressor] != 0;
        case kDspStereoWidth:
            return handles_[kSlotStereoWidth] != 0;
        case kDspCenterCancel:
            return handles_[kSlotCenterCancel] != 0;
        case kDspConvolution:
            return handles_[kSlotConvolution] != 0;
        case kDspSpatial:
            return handles_[kSlotSpatial] != 0;
        default:
            return false;
    }
}

}  // namespace corvellum
