// The speed-up stream: Sonic time scaling, optionally steered hop by hop by the nonlinear
// speed-up so that pauses and steady sounds go faster than onsets and consonants.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "audio/speedy_analyzer.h"

struct sonicStreamStruct;
struct SRC_STATE_tag;

namespace corvellum {

class SpeedyStream {
  public:
    // Null when Sonic cannot build a stream for this format.
    static std::unique_ptr<SpeedyStream> Create(int sampleRate, int channels);
    ~SpeedyStream();
    SpeedyStream(const SpeedyStream&) = delete;
    SpeedyStream& operator=(const SpeedyStream&) = delete;

    // factor scales how far the speed-up departs from the nominal speed (1 = fully).
    // False when the analysis cannot be set up (the stream then stays linear).
    bool enableNonlinear(float factor);
    bool nonlinear() const { return nonlinearFactor_ > 0.0f; }

    // Both limited to 0.05..20.
    void setSpeed(float speed);
    void setPitch(float pitch);
    float speed() const { return speed_; }
    float pitch() const { return pitch_; }

    bool write(const float* interleaved, int frames);
    int read(float* interleaved, int maxFrames);
    // End of input: what is still inside comes out at the next reads.
    void flush();

  private:
    SpeedyStream() = default;
    void writeHop(const float* interleaved, int frames, float multiplier);
    float nonlinearSpeed(float multiplier) const;
    void setSonicSpeed(float speed);
    int readShifted(float* interleaved, int maxFrames);

    sonicStreamStruct* sonic_ = nullptr;
    // Sonic's own pitch shift mixes up channels when there are several, so pitch is done here:
    // Sonic stretches by the pitch factor and this resampler brings it back to length.
    SRC_STATE_tag* resampler_ = nullptr;
    std::vector<float> shiftIn_;  // Sonic's output not yet taken by the resampler
    bool flushed_ = false;
    int channels_ = 0;
    float speed_ = 1.0f;
    float pitch_ = 1.0f;
    float nonlinearFactor_ = 0.0f;
    SpeedyAnalyzer analyzer_;
    std::vector<float> pending_;  // interleaved frames short of a full hop
    std::vector<float> mono_;
    std::deque<float> multipliers_;  // recent hops' multipliers, newest last
    int lagHops_ = 0;
    float smoothed_ = 1.0f;
    double credit_ = 0.0;  // output frames saved against the nominal speed
    double maxCredit_ = 0.0;
};

}  // namespace corvellum
