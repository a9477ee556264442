// The voices the device callback mixes. A voice is one playing stream's ring buffer plus the
// few values the callback reads; the callback takes no blocking lock and only copies.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/ring_buffer.h"

namespace corvellum::engine {

constexpr int kMixChannels = 2;

struct Voice {
    explicit Voice(std::size_t capacityFrames) : ring(kMixChannels, capacityFrames) {}
    FrameRing ring;
    std::atomic<bool> active{false};  // the callback consumes only when set
    std::atomic<float> gain{1.0f};
    std::atomic<bool> starved{false};
    // Held by the callback while it reads, and by whoever drops the ring's content;
    // the callback only try-locks it, so it never waits.
    std::mutex consumer;
};

class Mixer {
  public:
    static constexpr int kMaxVoices = 256;

    bool add(Voice* voice);
    // After this returns, the callback no longer touches the voice.
    void remove(Voice* voice);
    // Device side: fills `out` with `frames` mixed frames.
    void render(float* out, int frames);
    // Frames every active voice can give (fast devices render no more than this).
    std::size_t availableFrames() const;
    bool anyActive() const;

  private:
    std::array<std::atomic<Voice*>, kMaxVoices> slots_{};
    mutable std::atomic<std::uint64_t> entered_{0};
    mutable std::atomic<std::uint64_t> left_{0};
};

Mixer& TheMixer();

}  // namespace corvellum::engine
