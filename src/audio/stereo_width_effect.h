// Stereo width: scales the side (difference) signal of a stereo stream. 1 leaves it unchanged,
// 0 gives mono, 2 doubles the side signal. Other channel counts pass unchanged.
#pragma once

#include <atomic>

namespace corvellum {

class StereoWidthEffect {
  public:
    void setWidth(float width) { width_.store(width, std::memory_order_relaxed); }
    void setWidthPercent(float percent) { setWidth(percent / 100.0f); }
    float width() const { return width_.load(std::memory_order_relaxed); }

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> width_{1.0f};
};

}  // namespace corvellum
