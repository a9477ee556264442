// Kind 2: polyphonic time stretch and pitch shift, suited to music, fed from the source by the
// output stream's procedure. The engine keeps and frees the source.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/signalsmith_stretch.h"
#include "audio/tempo_options.h"
#include "audio/tempo_processor_base.h"
#include "audio/tempo_queue.h"
#include "audio/tempo_source.h"

namespace corvellum {

struct SignalsmithConfig {
    int blockSamples = 0;
    int intervalSamples = 0;
    bool splitComputation = false;
};

class SignalsmithProcessor : public TempoProcessorBase {
  public:
    SignalsmithProcessor() : TempoProcessorBase(SourceOwner::kEngine) {}
    ~SignalsmithProcessor() override;

    int kind() const override { return kTempoSignalsmith; }

    // Configures and primes the stretcher over any source without an output stream.
    bool attach(TempoSource source, float sampleRate, const SignalsmithOptions& options);
    int render(float* out, int frames) override;

    // Block, interval and split computation of a preset at a sample rate.
    static SignalsmithConfig ConfigFor(int preset, float sampleRate);
    // The tonality limit handed to the stretcher: limitHz / sampleRate, or 0 for none.
    static float TonalityLimitFor(int limitHz, float sampleRate);
    // Output frames for n input frames at a tempo and rate.
    static int OutputFramesFor(int inputFrames, float tempo, float rate);

    const SignalsmithStretch& stretcher() const { return stretcher_; }

  private:
    bool attachEngineSource(TempoSource source, float sampleRate) override;
    void resetLocked() override;
    bool activeLocked() const override { return attached_; }
    void valueChangedLocked(Value which) override;
    void seekedLocked(std::int64_t frame) override;
    // The queue not yet given out and the stretcher's own latency, in source frames.
    double heldSourceFramesLocked() const override;
    bool refill();

    SignalsmithStretch stretcher_;
    bool attached_ = false;
    float tonalityLimit_ = 0.0f;
    std::int64_t fedSinceReset_ = 0;  // source frames the stretcher took since its reset
    std::int64_t flushLeft_ = 0;      // silence still allowed through after the end
    std::int64_t flushMinimum_ = 0;   // silence pushed through in any case
    std::vector<std::vector<float>> inputChannels_;
    std::vector<std::vector<float>> outputChannels_;
    std::vector<const float*> inputPointers_;
    std::vector<float*> outputPointers_;
    std::vector<float> interleaved_;
    SampleQueue outputQueue_;
};

}  // namespace corvellum
