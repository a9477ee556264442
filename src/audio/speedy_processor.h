// Kind 1: Sonic time scaling with the nonlinear speech speed-up, fed from the source by the
// output stream's procedure. The engine keeps and frees the source.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/speedy_stream.h"
#include "audio/tempo_options.h"
#include "audio/tempo_processor.h"
#include "audio/tempo_queue.h"
#include "audio/tempo_source.h"

namespace corvellum {

class SpeedyProcessor : public TempoProcessor {
  public:
    SpeedyProcessor() = default;
    ~SpeedyProcessor() override;

    std::uint32_t create(std::uint32_t source, float sampleRate) override;
    void release() override;
    void setTempo(float percent) override;
    void setPitch(float semitones) override;
    void setRate(float factor) override;
    float tempo() const override;
    float pitch() const override;
    float rate() const override;
    bool isActive() const override;
    int kind() const override { return kTempoSpeedy; }
    double lengthSeconds() const override;
    double positionSeconds() const override;
    void seek(double seconds) override;
    std::uint32_t sourceHandle() const override;

    // Builds the speed-up stream over any source without an output stream.
    bool attach(TempoSource source, float sampleRate, const SpeedyOptions& options);
    // The output stream's procedure.
    int render(float* out, int frames);

    // Speed handed to the stream: (tempo + 100) / 100 x rate, within 0.1..6.
    static float SpeedFor(float tempo, float rate);
    // What the speed-up stream was last given (tests and diagnostics).
    float streamSpeed() const;
    float streamPitch() const;

  private:
    bool buildStream();  // lock held
    void applySpeedyValues();
    bool refill();
    void drain();
    void clearState();

    mutable std::mutex lock_;
    std::unique_ptr<SpeedyStream> sonic_;
    TempoSource source_;
    std::uint32_t sourceHandle_ = 0;
    std::uint32_t outputHandle_ = 0;
    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool inputEnded_ = false;
    bool nonlinear_ = true;
    std::vector<float> readBuffer_;
    std::vector<float> drainBuffer_;
    SampleQueue outputQueue_;
};

}  // namespace corvellum
