// The speech-aware part of the nonlinear speed-up: looks at the audio in short hops and says
// how fast each hop may go against the nominal speed: pauses much faster, steady sounds (held
// vowels, hum) at the nominal speed, onsets and consonants somewhat slower.
#pragma once

#include <memory>
#include <vector>

namespace corvellum {

class SpeedyAnalyzer {
  public:
    SpeedyAnalyzer();
    ~SpeedyAnalyzer();
    SpeedyAnalyzer(const SpeedyAnalyzer&) = delete;
    SpeedyAnalyzer& operator=(const SpeedyAnalyzer&) = delete;

    // Hops of 10 ms; false when the FFT cannot be set up.
    bool init(int sampleRate);
    int hopFrames() const { return hop_; }
    // One hop of mono samples → the hop's speed multiplier, kMinMultiplier .. kMaxMultiplier
    // (1 = the nominal speed).
    float analyse(const float* mono);

    static constexpr float kMinMultiplier = 0.75f;
    static constexpr float kMaxMultiplier = 2.5f;

  private:
    struct Fft;
    std::unique_ptr<Fft> fft_;
    int hop_ = 0;
    int size_ = 0;
    int firstBin_ = 0;
    int lastBin_ = 0;
    std::vector<float> history_;  // the last size_ mono samples
    std::vector<float> window_;
    std::vector<float> frame_;
    std::vector<float> levels_;  // dB per bin of the previous hop
    bool havePrevious_ = false;
    float peakDb_ = -60.0f;
};

}  // namespace corvellum
