// Kind 0: SoundTouch time-stretching over the source. The output stream owns the source: both
// are freed together.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/tempo_options.h"
#include "audio/tempo_processor_base.h"
#include "audio/tempo_source.h"

namespace soundtouch {
class SoundTouch;
}

namespace corvellum {

class SoundTouchProcessor : public TempoProcessorBase {
  public:
    SoundTouchProcessor();
    ~SoundTouchProcessor() override;

    int kind() const override { return kTempoSoundTouch; }

    // Builds the pipeline over any source without an output stream (create() does this over
    // the engine's source); false when the source or SoundTouch cannot take it.
    bool attach(TempoSource source, float sampleRate, const SoundTouchOptions& options);
    int render(float* out, int frames) override;

  private:
    bool attachEngineSource(TempoSource source, float sampleRate) override;
    void resetLocked() override { detach(); }
    bool activeLocked() const override { return touch_ != nullptr; }
    void valueChangedLocked(Value) override { valuesChanged_ = true; }
    void seekedLocked(std::int64_t frame) override;
    // Follows what has been rendered, not what has been read from the source.
    double nextOutputSourceFrameLocked() const override { return touch_ ? position_ : 0.0; }
    // The output runs at the source's own rate and channels.
    OutputFormat outputFormatLocked() const override {
        return {source_.sampleRate, source_.channels};
    }
    void applyValues();  // lock held
    // Tempo, pitch and rate all neutral: the source plays as decoded, without SoundTouch.
    bool neutralLocked() const;
    // Lock held: moves between SoundTouch and the plain source at the next output frame,
    // keeping the position and crossfading the two.
    void enterBypass();
    void leaveBypass();
    // Lock held: plain source frames, first those SoundTouch had taken but not given out.
    int readPlain(float* out, int frames);
    // Lock held: what one path still gives at a switch is blended into the other's first frames.
    void blendCrossfade(float* out, int frames);
    void rememberInput(const float* frames, int count);
    // Lock held: one source read into SoundTouch, or the final flush. False when a network
    // source has nothing yet.
    bool feed();
    void detach();  // lock held

    std::unique_ptr<soundtouch::SoundTouch> touch_;
    SoundTouchOptions options_;
    bool valuesChanged_ = false;
    bool flushed_ = false;
    std::int64_t sourceRead_ = 0;  // frames handed to SoundTouch since the last seek, absolute
    double position_ = 0.0;        // source frame of the next output frame
    std::int64_t outputCount_ = 0;
    std::int64_t fadeSeam_ = -1;  // output frame where a value change takes effect
    int fadeFrames_ = 0;
    bool bypass_ = false;
    // The last input handed to SoundTouch, ending at sourceRead_: what it holds is replayed
    // from here when the plain path takes over.
    std::vector<float> recent_;
    std::vector<float> replay_;     // plain frames to play before reading the source again
    std::size_t replayAt_ = 0;      // samples of replay_ already played
    std::vector<float> crossfade_;  // the old path's frames, faded out over the new path's
    std::size_t crossfadeAt_ = 0;   // frames of crossfade_ already blended
};

}  // namespace corvellum
