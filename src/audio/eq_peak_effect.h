// One band of the equaliser: a peaking filter (constant-gain biquad) with its centre, gain in dB
// and bandwidth in octaves.
#pragma once

#include <array>
#include <atomic>

namespace corvellum {

// Coefficients normalised so that a0 = 1.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The peaking filter whose gain at `centreHz` is exactly `gainDb` and which reaches half that
// gain (in dB) `bandwidthOctaves`/2 octaves either side. The centre is kept below Nyquist.
BiquadCoefficients PeakingCoefficients(double sampleRate, double centreHz, double gainDb,
                                       double bandwidthOctaves);

class PeakEqEffect {
  public:
    static constexpr int kMaxChannels = 8;

    PeakEqEffect(float centreHz = 1000.0f, float gainDb = 0.0f, float bandwidthOctaves = 2.5f);

    void setCentre(float hz) { centreHz_.store(hz, std::memory_order_relaxed); }
    void setGainDb(float db) { gainDb_.store(db, std::memory_order_relaxed); }
    void setBandwidth(float octaves) { bandwidth_.store(octaves, std::memory_order_relaxed); }
    float centre() const { return centreHz_.load(std::memory_order_relaxed); }
    float gainDb() const { return gainDb_.load(std::memory_order_relaxed); }

    // Channels beyond kMaxChannels pass unchanged.
    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> centreHz_;
    std::atomic<float> gainDb_;
    std::atomic<float> bandwidth_;
    // Audio-thread state.
    int sampleRate_ = 0;
    int channels_ = 0;
    float usedCentre_ = -1, usedGain_ = -1000, usedBandwidth_ = -1;
    BiquadCoefficients coefficients_;
    std::array<double, kMaxChannels> z1_{}, z2_{};
    // A band set to 0 dB fades from its filter to the dry signal over a few milliseconds, then
    // stops filtering with its state cleared.
    bool running_ = false;
    bool fading_ = false;
    int fadeDone_ = 0;
};

}  // namespace corvellum
