// The late-reverberation core shared by the DX8-style and I3DL2 reverbs: an eight-line feedback
// delay network with an orthogonal (Hadamard) feedback matrix. Each line's loss is set from the
// decay time so every mode decays at the same rate, and a one-pole low-pass in each loop makes
// high frequencies die faster by the given ratio.
#pragma once

#include <array>
#include <vector>

namespace corvellum {

// The pole of a one-pole low-pass g·(1 − b)/(1 − b·z⁻¹) whose gain at `hz` is `ratio` times its
// gain at 0 Hz (ratio in (0, 1]; 1 gives 0, no damping).
float DampingPole(float ratio, float hz, int sampleRate);

class FdnReverb {
  public:
    static constexpr int kLines = 8;

    // Allocates the lines for delay scales up to `maxScale`.
    void prepare(int sampleRate, float maxScale);
    void clear();
    // Line lengths relative to the base set (clamped to 0.25 .. maxScale).
    void setScale(float scale);
    // Decay time to −60 dB at low frequencies, the ratio of the high-frequency decay time to
    // it, and the frequency at which that ratio holds.
    void setDecay(float seconds, float hfRatio, float hfReferenceHz);

    // One input sample in, a decorrelated stereo pair out, of roughly the input's energy.
    void processFrame(float input, float* left, float* right) {
        std::array<float, kLines> f;
        for (int i = 0; i < kLines; ++i) {
            Line& line = lines_[i];
            int read = line.write - line.delay;
            if (read < 0) read += line.capacity;
            const float y = line.buffer[read] * line.gain;
            line.state = line.pole * line.state + (1.0f - line.pole) * y;
            f[i] = line.state;
        }
        *left = (f[0] - f[1] + f[2] - f[3] + f[4] - f[5] + f[6] - f[7]) * outputScale_;
        *right = (f[0] + f[1] - f[2] - f[3] + f[4] + f[5] - f[6] - f[7]) * outputScale_;
        // Fast Walsh-Hadamard transform, scaled to stay orthogonal (1/sqrt(8)).
        for (int span = 1; span < kLines; span <<= 1)
            for (int i = 0; i < kLines; i += span << 1)
                for (int j = i; j < i + span; ++j) {
                    const float a = f[j], b = f[j + span];
                    f[j] = a + b;
                    f[j + span] = a - b;
                }
        for (int i = 0; i < kLines; ++i) {
            Line& line = lines_[i];
            line.buffer[line.write] = f[i] * 0.35355339f + ((i & 1) ? -input : input);
            if (++line.write >= line.capacity) line.write = 0;
        }
    }

  private:
    struct Line {
        float* buffer = nullptr;
        int capacity = 1;
        int delay = 1;
        int write = 0;
        float gain = 0.0f;
        float pole = 0.0f;
        float state = 0.0f;
    };

    int sampleRate_ = 44100;
    float maxScale_ = 1.0f;
    float scale_ = 1.0f;
    float decaySeconds_ = 1.0f, hfRatio_ = 0.5f, hfReference_ = 5000.0f;
    float outputScale_ = 0.0f;
    std::array<Line, kLines> lines_{};
    std::vector<float> memory_;

    void update();
};

}  // namespace corvellum
