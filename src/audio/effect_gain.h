// The equaliser's preamp: one linear gain on every channel.
#pragma once

#include <atomic>

namespace corvellum {

class GainEffect {
  public:
    explicit GainEffect(float gain = 1.0f) : gain_(gain) {}
    void setGain(float linear) { gain_.store(linear, std::memory_order_relaxed); }
    void setGainDb(float db);
    float gain() const { return gain_.load(std::memory_order_relaxed); }

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> gain_;
};

}  // namespace corvellum
