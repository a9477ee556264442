// Freeverb (Jezar at Dreampoint's public-domain design): per channel, eight parallel comb
// filters with damping in their feedback and four series allpass filters; the right channel's
// delays are longer by a spread of 23 samples so the two sides decorrelate. Mono streams use the
// left set; further channels are processed in pairs.
#pragma once

#include <array>
#include <atomic>
#include <vector>

namespace corvellum {

class FreeverbEffect {
  public:
    struct Settings {
        float dryMix = 0.7f;  // linear gains
        float wetMix = 0.9f;
        float roomSize = 0.5f;  // 0..1
        float damp = 0.5f;      // 0..1
        float width = 1.0f;     // 0..1
        int mode = 0;           // 1 freezes the tail (infinite sustain)
    };

    void set(const Settings& settings);
    Settings settings() const;

    // Allocates the delay lines; process() calls it when the format changes.
    void prepare(int sampleRate, int channels);
    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;

    struct Line {
        float* buffer = nullptr;
        int length = 0;
        int index = 0;
        float store = 0.0f;  // the comb's damping state
    };
    struct Channel {
        std::array<Line, kCombs> combs;
        std::array<Line, kAllpasses> allpasses;
    };

    std::atomic<float> dry_{0.7f}, wet_{0.9f}, room_{0.5f}, damp_{0.5f}, width_{1.0f};
    std::atomic<int> mode_{0};
    int sampleRate_ = 0;
    int channels_ = 0;
    std::vector<Channel> lanes_;  // one per channel
    std::vector<float> memory_;
};

}  // namespace corvellum
