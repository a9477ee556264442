// Kind 1: Sonic time scaling with the nonlinear speech speed-up, fed from the source by the
// output stream's procedure. The engine keeps and frees the source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/speedy_stream.h"
#include "audio/tempo_options.h"
#include "audio/tempo_processor_base.h"
#include "audio/tempo_queue.h"
#include "audio/tempo_source.h"

namespace corvellum {

class SpeedyProcessor : public TempoProcessorBase {
  public:
    SpeedyProcessor() : TempoProcessorBase(SourceOwner::kEngine) {}
    ~SpeedyProcessor() override;

    int kind() const override { return kTempoSpeedy; }

    // Builds the speed-up stream over any source without an output stream.
    bool attach(TempoSource source, float sampleRate, const SpeedyOptions& options);
    int render(float* out, int frames) override;

    // Speed handed to the stream: (tempo + 100) / 100 x rate, within 0.1..6.
    static float SpeedFor(float tempo, float rate);
    // What the speed-up stream was last given (tests and diagnostics).
    float streamSpeed() const;
    float streamPitch() const;

  private:
    bool attachEngineSource(TempoSource source, float sampleRate) override;
    void resetLocked() override;
    bool activeLocked() const override { return sonic_ != nullptr; }
    // The source outlives a stream that failed to rebuild after a seek.
    bool attachedLocked() const override { return source_.valid(); }
    void valueChangedLocked(Value) override { applySpeedyValues(); }
    void seekedLocked(std::int64_t frame) override;
    // The output queue not yet given out, in source frames.
    double heldSourceFramesLocked() const override;
    bool buildStream();  // lock held
    void applySpeedyValues();
    bool refill();
    void drain();

    std::unique_ptr<SpeedyStream> sonic_;
    bool nonlinear_ = true;
    std::vector<float> drainBuffer_;
    SampleQueue outputQueue_;
};

}  // namespace corvellum
