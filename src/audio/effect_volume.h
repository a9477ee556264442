// The output volume stage. The gain itself is applied by the engine's mixer (ramped, within one
// device period, after the recording tap); the stage at the end of the chain only clears
// non-finite samples the effects may have made. ApplyStreamVolume is the one way a volume or a
// mute reaches a stream.
#pragma once

#include <atomic>

#include "engine/engine.h"

namespace corvellum {

// The highest gain the volume gives (+12 dB), whatever the volume and the path.
constexpr float kMaxVolumeGain = 4.0f;

// The factor the volume stage gives: 0 when muted, else the volume squared, at most
// kMaxVolumeGain.
float VolumeStageGain(float volume, bool muted);

// Sets `stream`'s volume and mute. Legacy path: the engine's volume attribute gets the volume
// squared (on the engine's curve, linear above 1) and the linear gain is 1; otherwise the
// attribute is 1 and the linear gain is VolumeStageGain. Both are always written, so a switch of
// path never leaves a stale value behind.
void ApplyStreamVolume(engine::Handle stream, float volume, bool muted, bool legacy);

// Lowest priority, so that the volume runs after everything else attached to the stream.
constexpr int kVolumeDspPriority = -2000000000;

class VolumeEffect {
  public:
    void setVolume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    void setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
    void setLegacyVolume(bool on) { legacy_.store(on, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    bool muted() const { return muted_.load(std::memory_order_relaxed); }
    bool legacyVolume() const { return legacy_.load(std::memory_order_relaxed); }

    // The value for the engine's volume attribute on the legacy path: 0 when muted, else the
    // volume squared, at most kMaxVolumeGain.
    float streamVolumeAttribute() const;

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> muted_{false};
    std::atomic<bool> legacy_{false};
};

}  // namespace corvellum
