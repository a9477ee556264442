// Centre cancel: lowers what sits in the middle of a stereo image (typically a voice) or, with a
// negative amount, narrows the image towards mono. Positive amounts work on the spectrum: frames
// of N = 4096 samples, hop N/4, Hann window, overlap-add. The output then lags the input by
// N − 1 frames and starts with that much silence. Streams that are not stereo pass unchanged.
#pragma once

#include <atomic>
#include <memory>

#include "audio/dsp_fft.h"

namespace corvellum {

class CenterCancelProcessor {
  public:
    static constexpr int kFrameLength = 4096;
    static constexpr int kHop = kFrameLength / 4;

    CenterCancelProcessor();
    ~CenterCancelProcessor();

    // −1..1; from the percentage parameter divided by 100.
    void setAmount(float amount) { amount_.store(amount, std::memory_order_relaxed); }
    void setAmountPercent(float percent) { setAmount(percent / 100.0f); }
    float amount() const { return amount_.load(std::memory_order_relaxed); }

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    void spectralStep(float amount);

    std::atomic<float> amount_{0.0f};
    std::unique_ptr<RealFft> fft_;
    AlignedBuffer window_;
    AlignedBuffer inputLeft_, inputRight_;
    int fill_ = 0;
    AlignedBuffer ringLeft_, ringRight_;  // 2N each
    int readIndex_ = 0;
    int ready_ = 0;
    AlignedBuffer work_;
    AlignedBuffer left_, right_;  // spectra, interleaved
};

}  // namespace corvellum
