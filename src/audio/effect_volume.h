// The output volume stage: runs after every other procedure on the stream. With the legacy
// switch on, the engine's stream volume attribute does the work instead and this stage is idle.
#pragma once

#include <atomic>

namespace corvellum {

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
    // volume squared.
    float streamVolumeAttribute() const;

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> muted_{false};
    std::atomic<bool> legacy_{false};
};

}  // namespace corvellum
