// Kind 0: SoundTouch time-stretching over the source. The output stream owns the source: both
// are freed together.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/tempo_options.h"
#include "audio/tempo_processor.h"
#include "audio/tempo_source.h"

namespace soundtouch {
class SoundTouch;
}

namespace corvellum {

class SoundTouchProcessor : public TempoProcessor {
  public:
    SoundTouchProcessor();
    ~SoundTouchProcessor() override;

    std::uint32_t create(std::uint32_t source, float sampleRate) override;
    void release() override;
    void setTempo(float percent) override;
    void setPitch(float semitones) override;
    void setRate(float factor) override;
    float tempo() const override;
    float pitch() const override;
    float rate() const override;
    bool isActive() const override;
    int kind() const override { return kTempoSoundTouch; }
    double lengthSeconds() const override;
    double positionSeconds() const override;
    void seek(double seconds) override;
    std::uint32_t sourceHandle() const override;

    // Builds the pipeline over any source without an output stream (create() does this over
    // the engine's source); false when the source or SoundTouch cannot take it.
    bool attach(TempoSource source, float sampleRate, const SoundTouchOptions& options);
    // The output stream's procedure: interleaved frames written, with kTempoRenderEnd at the end.
    int render(float* out, int frames);

  private:
    void applyValues();  // lock held
    // Lock held: one source read into SoundTouch, or the final flush. False when a network
    // source has nothing yet.
    bool feed();
    void detach();  // lock held

    mutable std::mutex lock_;
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    TempoSource source_;
    SoundTouchOptions options_;
    std::uint32_t sourceHandle_ = 0;
    std::uint32_t outputHandle_ = 0;
    float sampleRate_ = 44100.0f;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool valuesChanged_ = false;
    bool inputEnded_ = false;
    bool flushed_ = false;
    std::vector<float> readBuffer_;
    std::int64_t sourceRead_ = 0;  // frames handed to SoundTouch since the last seek, absolute
    double position_ = 0.0;        // source frame of the next output frame
    std::int64_t outputCount_ = 0;
    std::int64_t fadeSeam_ = -1;  // output frame where a value change takes effect
    int fadeFrames_ = 0;
};

}  // namespace corvellum
