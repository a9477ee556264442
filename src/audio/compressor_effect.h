// A feed-forward compressor with a peak detector linked over all channels: above the threshold
// the level rises by 1/ratio of the input's rise; attack and release smooth the detector.
#pragma once

#include <atomic>

namespace corvellum {

class CompressorEffect {
  public:
    struct Settings {
        float gainDb = 0.0f;  // make-up gain
        float thresholdDb = -20.0f;
        float ratio = 4.0f;  // at least 1
        float attackMs = 20.0f;
        float releaseMs = 200.0f;
    };

    void set(const Settings& settings);
    Settings settings() const;

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> gainDb_{0.0f}, thresholdDb_{-20.0f}, ratio_{4.0f}, attackMs_{20.0f},
        releaseMs_{200.0f};
    int sampleRate_ = 0;
    int channels_ = 0;
    float envelope_ = 0.0f;
};

}  // namespace corvellum
