// An I3DL2 environmental reverb: the room level (with its high-frequency part), early
// reflections after their delay, and a late reverb after a further delay whose decay time and
// high-frequency ratio, diffusion and modal density are adjustable. Levels in millibels. The dry
// signal passes unchanged; the room effect is added to it.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "audio/reverb_fdn.h"

namespace corvellum {

class I3dl2ReverbEffect {
  public:
    struct Settings {
        int room = -1000;             // mB, -10000..0
        int roomHF = 0;               // mB, -10000..0, at hfReference
        float roomRolloffFactor = 0;  // distance roll-off; a stream has no distance, kept as data
        float decayTime = 1.49f;      // s, 0.1..20
        float decayHFRatio = 0.83f;   // 0.1..2
        int reflections = -2602;      // mB, -10000..1000
        float reflectionsDelay = 0.007f;  // s, 0..0.3
        int reverb = 200;                 // mB, -10000..2000
        float reverbDelay = 0.011f;       // s, 0..0.1
        float diffusion = 100;            // %, 0..100
        float density = 100;              // %, 0..100
        float hfReference = 5000;         // Hz, 20..20000
    };

    void set(const Settings& settings);
    Settings settings() const;

    void prepare(int sampleRate, int channels);
    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    static constexpr float kMaxPredelaySeconds = 0.3f + 0.1f;
    static constexpr int kTaps = 6;
    static constexpr int kDiffusers = 2;

    std::atomic<int> room_{-1000}, roomHF_{0}, reflections_{-2602}, reverb_{200};
    std::atomic<float> rolloff_{0}, decayTime_{1.49f}, decayHFRatio_{0.83f},
        reflectionsDelay_{0.007f}, reverbDelay_{0.011f}, diffusion_{100}, density_{100},
        hfReference_{5000};

    int sampleRate_ = 0;
    int channels_ = 0;
    std::vector<float> predelay_;
    int predelayWrite_ = 0;
    float roomFilterState_ = 0.0f;
    struct Allpass {
        std::vector<float> buffer;
        int index = 0;
    };
    std::array<Allpass, kDiffusers> diffusers_;
    FdnReverb late_;
};

}  // namespace corvellum
