// The stage between a decoding source and the stream that plays: tempo (speed without pitch),
// pitch (semitones without speed) and rate, with length and position in source time.
#pragma once

#include <cmath>
#include <cstdint>

namespace corvellum {

enum TempoKind : int {
    kTempoSoundTouch = 0,
    kTempoSpeedy = 1,
    kTempoSignalsmith = 2,
};

// A stored value as the processors apply it: a value that is not a number counts as neutral.
inline float AppliedValue(float value, float neutral) {
    return std::isfinite(value) ? value : (std::isnan(value) ? neutral : value);
}

class TempoProcessor {
  public:
    virtual ~TempoProcessor() = default;

    // Builds the output stream over the source with the current tempo, pitch and rate.
    // Returns the stream to play, or 0 on failure (the object then holds no stream).
    virtual std::uint32_t create(std::uint32_t source, float sampleRate) = 0;
    // Frees the output stream and forgets the source; the object can be reused.
    virtual void release() = 0;

    virtual void setTempo(float percent) = 0;
    virtual void setPitch(float semitones) = 0;
    virtual void setRate(float factor) = 0;
    virtual float tempo() const = 0;
    virtual float pitch() const = 0;
    virtual float rate() const = 0;

    virtual bool isActive() const = 0;
    virtual int kind() const = 0;
    // In source seconds, whatever the tempo; 0 without a stream or when unknown.
    virtual double lengthSeconds() const = 0;
    virtual double positionSeconds() const = 0;
    virtual void seek(double seconds) = 0;
    virtual std::uint32_t sourceHandle() const = 0;

    // Gapless: attaches to `source` and queues its output behind `playing` (another
    // processor's stream), which then plays it from the frame after its own last one. Returns
    // `playing`, or 0 when this kind cannot (nothing is attached then).
    virtual std::uint32_t createContinuation(std::uint32_t /*playing*/, std::uint32_t /*source*/,
                                             float /*sampleRate*/) {
        return 0;
    }
    // The continuation took the output stream over: forgets it without freeing it, and lets
    // go of the source as release() would.
    virtual void releaseKeepingOutput() { release(); }
};

}  // namespace corvellum
