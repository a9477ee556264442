// The DSP effects on the playing stream: which are switched on, attaching them to the stream in
// a fixed order, removing them, and handing parameter changes to them at once. Parameter ids are
// those of the effect-parameter table (4..37); the values arrive through setParameter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace corvellum {

class CenterCancelProcessor;
class CompressorEffect;
class ConvolutionReverb;
class Dx8ReverbEffect;
class EchoEffect;
class FreeverbEffect;
class GainEffect;
class I3dl2ReverbEffect;
class PeakEqEffect;
class SpatialAudioEngine;
class StereoWidthEffect;
class VolumeEffect;

enum DspEffectIndex {
    kDspReverb = 0,
    kDspEcho,
    kDspEq,
    kDspCompressor,
    kDspStereoWidth,
    kDspCenterCancel,
    kDspConvolution,
    kDspSpatial,
    kDspEffectCount
};

constexpr int kFirstDspParameter = 4;
constexpr int kParameterCount = 38;

class DspEffectChain {
  public:
    DspEffectChain(ConvolutionReverb& convolver, SpatialAudioEngine& spatial);
    ~DspEffectChain();
    DspEffectChain(const DspEffectChain&) = delete;
    DspEffectChain& operator=(const DspEffectChain&) = delete;

    // Called when the 3D engine cannot start, with its error text (may be empty); the effect is
    // then switched off.
    void setSpatialErrorHandler(std::function<void(const std::string&)> handler);

    // Ids 4..37: stores the value and updates the matching effect at once. Others are ignored.
    void setParameter(int id, float value);
    float parameter(int id) const;
    void setEqFrequencies(float bassHz, float midHz, float trebleHz);
    void setVolume(float volume);
    void setMuted(bool muted);
    void setLegacyVolume(bool on);

    // The stream the effects go on (0: none). Changing it does not move attached effects: call
    // removeDspEffects first.
    void setStream(engine::Handle stream) { stream_ = stream; }
    engine::Handle stream() const { return stream_; }

    void applyDspEffects();
    void removeDspEffects();
    void setDspEffectEnabled(int index, bool on);
    void setReverbAlgorithm(int algorithm);  // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2
    int reverbAlgorithm() const { return reverbAlgorithm_; }
    bool isDspEffectEnabled(int index) const;
    // Whether an effect's procedure is on the stream now (index as above).
    bool isAttached(int index) const;

  private:
    enum Slot {
        kSlotReverb,
        kSlotEcho,
        kSlotPreamp,
        kSlotBass,
        kSlotMid,
        kSlotTreble,
        kSlotCompressor,
        kSlotStereoWidth,
        kSlotCenterCancel,
        kSlotConvolution,
        kSlotSpatial,
        kSlotVolume,
        kSlotCount
    };
    struct Effects;

    void attach(Slot slot, int priority, engine::DspProc proc);
    void detach(Slot slot);
    void pushParameters(int id);
    void applyVolume();
    int streamRate() const;

    ConvolutionReverb& convolver_;
    SpatialAudioEngine& spatial_;
    std::unique_ptr<Effects> fx_;
    std::array<float, kParameterCount> values_{};
    std::array<bool, kDspEffectCount> enabled_{};
    int reverbAlgorithm_ = 0;
    std::array<std::uint32_t, kSlotCount> handles_{};
    engine::Handle stream_ = 0;
    std::function<void(const std::string&)> spatialError_;
};

}  // namespace corvellum
