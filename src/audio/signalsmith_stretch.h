// The stretcher kit used by the Signalsmith processor: configure, transpose, reset, latencies
// and "process n input frames into exactly m output frames", built on Rubber Band's real-time
// stretcher. Without split computation it runs the finer (R3) engine; with it, the faster,
// cheaper (R2) engine.
#pragma once

#include <memory>
#include <vector>

#include "audio/tempo_queue.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace corvellum {

class SignalsmithStretch {
  public:
    SignalsmithStretch();
    ~SignalsmithStretch();
    SignalsmithStretch(const SignalsmithStretch&) = delete;
    SignalsmithStretch& operator=(const SignalsmithStretch&) = delete;

    // Rubber Band needs the sample rate, which the block length alone does not give.
    // False when the stretcher cannot be built; it then outputs silence.
    bool configure(int channels, int blockSamples, int intervalSamples, bool splitComputation,
                   int sampleRate);
    // tonalityLimit: a frequency relative to the sample rate, 0 = none.
    void setTransposeSemitones(float semitones, float tonalityLimit);
    void reset();
    // Together: how many input frames to push through, and output frames to drop, so that
    // later output lines up with the start of the input.
    int inputLatency() const { return latency_ / 2; }
    int outputLatency() const { return latency_ - latency_ / 2; }
    // Exactly outputFrames per channel come out; a stretcher that has not produced enough yet
    // makes up the difference with silence (counted in underruns()).
    void process(const float* const* inputs, int inputFrames, float* const* outputs,
                 int outputFrames);

    int channels() const { return channels_; }
    int blockSamples() const { return blockSamples_; }
    int intervalSamples() const { return intervalSamples_; }
    bool splitComputation() const { return splitComputation_; }
    float transposeSemitones() const { return semitones_; }
    float tonalityLimit() const { return tonalityLimit_; }
    long underruns() const { return underruns_; }

  private:
    void feed(const float* const* inputs, int frames);
    void collect();

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    int channels_ = 0;
    int blockSamples_ = 0;
    int intervalSamples_ = 0;
    bool splitComputation_ = false;
    int maxChunk_ = 0;
    int latency_ = 0;
    double lowWater_ = 0.0;  // queue bounds in input frames
    double highWater_ = 0.0;
    float semitones_ = 0.0f;
    float tonalityLimit_ = 0.0f;
    long underruns_ = 0;
    long toDrop_ = 0;
    SampleQueue queue_;  // interleaved output not yet asked for
    std::vector<std::vector<float>> retrieved_;
    std::vector<float*> retrievedPointers_;
    std::vector<float> interleaved_;
    std::vector<float> silence_;
    std::vector<const float*> silencePointers_;
};

}  // namespace corvellum
