// The voices the device callback mixes. A voice is one playing stream's ring buffer plus the
// few values the callback reads; the callback only copies, and waits on nothing longer than
// another thread's copy of a few milliseconds of frames.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/ring_buffer.h"

namespace corvellum::engine {

constexpr int kMixChannels = 2;
// About 6 ms at 44.1 kHz: a volume change, a fade-out before pause, stop or seek and the
// fade-in after them take this long, short enough to follow a key and long enough not to click.
constexpr std::size_t kGainRampFrames = 256;
// The highest gain a stream gets from all its volume settings together (+12 dB).
constexpr float kMaxStreamGain = 4.0f;
// The master limiter keeps every output sample at or below this (-0.1 dBFS) and leaves
// anything below kLimiterThreshold (-1 dBFS) untouched.
constexpr float kLimiterCeiling = 0.9886f;
constexpr float kLimiterThreshold = 0.8913f;

struct Voice {
    explicit Voice(std::size_t capacityFrames) : ring(kMixChannels, capacityFrames) {}
    FrameRing ring;
    std::atomic<bool> active{false};  // the callback consumes only when set
    // The gain asked for; the callback ramps to it over kGainRampFrames.
    std::atomic<float> gain{1.0f};
    // The rest is the callback's, and others touch it only under the mixer's betweenPeriods().
    // The gain the callback reached. Negative until first heard: the first period starts at
    // the asked gain, a resume or a seek fades in from 0.
    float applied = -1.0f;
    // The ramp under way: where it goes, its step a frame, frames left.
    float rampTarget = -1.0f;
    float rampStep = 0.0f;
    std::size_t rampLeft = 0;
    // Fading out before running dry, and faded out waiting for frames.
    bool drying = false;
    bool dry = false;
    // The last frame the callback took, before gain. A fade-out that finds fewer frames than a
    // ramp in the ring goes on over this one held, rather than cut short.
    std::array<float, kMixChannels> held{};
    std::atomic<bool> starved{false};
    // Set by the stream once its source has ended: running dry then is the end, not an
    // underrun, and is not faded.
    std::atomic<bool> ending{false};
};

class Mixer {
  public:
    static constexpr int kMaxVoices = 256;

    bool add(Voice* voice);
    // After this returns, the callback no longer touches the voice.
    void remove(Voice* voice);
    // Device side: fills `out` with `frames` mixed frames, through the master limiter. A device
    // that is not `paced` by a clock (fast rendering) takes only what is there and never
    // underruns, so nothing is faded for running short.
    void render(float* out, int frames, bool paced = true);
    // Held between two periods of the callback: what is done under it lands exactly after the
    // period mixed last. The callback waits for it, since skipping a voice for a period would
    // leave a gap, which is a click; so it is held for a copy of a ramp's frames at most.
    std::unique_lock<std::mutex> betweenPeriods() { return std::unique_lock(renderMutex_); }
    // Stream side, under betweenPeriods(): the voice's next frames, faded from the gain it plays
    // at to silence, play out from the next period on (over whatever follows: a crossfade), and
    // the next frames the voice plays fade in.
    void fadeOutVoice(Voice* voice);
    // A new output starts with the limiter at rest and no tail of the old one.
    void resetOutputState();
    // Frames every active voice can give (fast devices render no more than this).
    std::size_t availableFrames() const;
    bool anyActive() const;

  private:
    std::size_t mixVoice(Voice* voice, float* out, std::size_t frames, bool paced);
    void limit(float* out, int frames);

    std::array<std::atomic<Voice*>, kMaxVoices> slots_{};
    // Two devices overlap for a moment while one replaces the other; the limiter state is the
    // callback's alone otherwise.
    std::mutex renderMutex_;
    float limiterGain_ = 1.0f;
    // Faded-out frames of voices that stopped, seeked or were dropped; under renderMutex_.
    std::array<float, kGainRampFrames * kMixChannels> tail_{};
    std::size_t tailFrames_ = 0;
    // Held by the slot readers other than the callback (see remove()).
    mutable std::mutex readersMutex_;
};

Mixer& TheMixer();

}  // namespace corvellum::engine
