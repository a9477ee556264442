// What the effect parameters reach outside themselves: the playing stream and the DSP effect
// chain. The player wires the real ones; tests stand in fakes.
#pragma once

namespace corvellum {

// The stream that plays now, as the player knows it.
class EffectStreamPort {
  public:
    virtual ~EffectStreamPort() = default;
    virtual bool hasStream() const = 0;
    // A URL source without a length: tempo and rate stay as they are.
    virtual bool isLive() const = 0;
    // Output frequency = factor x the source's sample rate.
    virtual void setRate(float factor) = 0;
};

// The DSP effects on the playing stream, by effect-parameter id (4..37) and effect index (0..7).
class EffectDspPort {
  public:
    virtual ~EffectDspPort() = default;
    virtual void setParameter(int id, float value) = 0;
    // The volume stage; it applies the stream attribute itself under LegacyVolume.
    virtual void setVolume(float volume) = 0;
    // Index 1..7: attaches or removes the effect on the playing stream.
    virtual void setEffectEnabled(int index, bool on) = 0;
    // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2: removes the reverb in use and attaches the new one.
    virtual void setReverbAlgorithm(int algorithm) = 0;
};

}  // namespace corvellum
