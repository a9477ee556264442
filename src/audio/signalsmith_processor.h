// Kind 2: polyphonic time stretch and pitch shift, suited to music, fed from the source by the
// output stream's procedure. The engine keeps and frees the source.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/signalsmith_stretch.h"
#include "audio/tempo_options.h"
#include "audio/tempo_processor.h"
#include "audio/tempo_queue.h"
#include "audio/tempo_source.h"

namespace corvellum {

struct SignalsmithConfig {
    int blockSamples = 0;
    int intervalSamples = 0;
    bool splitComputation = false;
};

class SignalsmithProcessor : public TempoProcessor {
  public:
    SignalsmithProcessor() = default;
    ~SignalsmithProcessor() override;

    std::uint32_t create(std::uint32_t source, float sampleRate) override;
    void release() override;
    void setTempo(float percent) override;
    void setPitch(float semitones) override;
    void setRate(float factor) override;
    float tempo() const override;
    float pitch() const override;
    float rate() const override;
    bool isActive() const override;
    int kind() const override { return kTempoSignalsmith; }
    double lengthSeconds() const override;
    double positionSeconds() const override;
    void seek(double seconds) override;
    std::uint32_t sourceHandle() const override;

    // Configures and primes the stretcher over any source without an output stream.
    bool attach(TempoSource source, float sampleRate, const SignalsmithOptions& options);
    // The output stream's procedure.
    int render(float* out, int frames);

    // Block, interval and split computation of a preset at a sample rate.
    static SignalsmithConfig ConfigFor(int preset, float sampleRate);
    // The tonality limit handed to the stretcher: limitHz / sampleRate, or 0 for none.
    static float TonalityLimitFor(int limitHz, float sampleRate);
    // Output frames for n input frames at a tempo and rate.
    static int OutputFramesFor(int inputFrames, float tempo, float rate);

    const SignalsmithStretch& stretcher() const { return stretcher_; }

  private:
    bool refill();
    void clearState();

    mutable std::mutex lock_;
    SignalsmithStretch stretcher_;
    TempoSource source_;
    std::uint32_t sourceHandle_ = 0;
    std::uint32_t outputHandle_ = 0;
    bool attached_ = false;
    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    float tonalityLimit_ = 0.0f;
    bool inputEnded_ = false;
    std::int64_t fedSinceReset_ = 0;  // source frames the stretcher took since its reset
    std::int64_t flushLeft_ = 0;      // silence still allowed through after the end
    std::int64_t flushMinimum_ = 0;   // silence pushed through in any case
    std::vector<float> readBuffer_;
    std::vector<std::vector<float>> inputChannels_;
    std::vector<std::vector<float>> outputChannels_;
    std::vector<const float*> inputPointers_;
    std::vector<float*> outputPointers_;
    std::vector<float> interleaved_;
    SampleQueue outputQueue_;
};

}  // namespace corvellum
