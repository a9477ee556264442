// A DX8-style (Waves-like) reverb: input gain, reverb mix in dB, reverb time and the ratio of
// the high-frequency reverb time to it. The dry signal passes at the input gain; the reverb is
// added at the mix level.
#pragma once

#include <atomic>

#include "audio/reverb_fdn.h"

namespace corvellum {

class Dx8ReverbEffect {
  public:
    struct Settings {
        float inGainDb = 0.0f;         // -96..0
        float reverbMixDb = -10.0f;    // -96..0
        float reverbTimeMs = 1000.0f;  // 0.001..3000
        float highFreqRtRatio = 0.5f;  // 0.001..0.999
    };

    void set(const Settings& settings);
    Settings settings() const;

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> inGain_{0.0f}, mix_{-10.0f}, time_{1000.0f}, ratio_{0.5f};
    int sampleRate_ = 0;
    int channels_ = 0;
    FdnReverb core_;
};

}  // namespace corvellum
