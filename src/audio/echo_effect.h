// A feedback echo. With `stereo` on, each channel pair feeds its repeats across (ping-pong):
// the first repeat comes back on the channel it left, the next one on the other side.
#pragma once

#include <atomic>
#include <vector>

namespace corvellum {

class EchoEffect {
  public:
    static constexpr float kMaxDelaySeconds = 2.0f;

    struct Settings {
        float dryMix = 0.7f;
        float wetMix = 0.3f;
        float feedback = 0.4f;      // 0..<1
        float delaySeconds = 0.3f;  // clamped to one frame .. kMaxDelaySeconds
        bool stereo = true;
    };

    void set(const Settings& settings);
    Settings settings() const;

    // Allocates the delay lines; process() calls it by itself when the format changes, which is
    // the only time it allocates.
    void prepare(int sampleRate, int channels);
    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::atomic<float> dry_{0.7f}, wet_{0.3f}, feedback_{0.4f}, delay_{0.3f};
    std::atomic<bool> stereo_{true};
    int sampleRate_ = 0;
    int channels_ = 0;
    int length_ = 0;  // frames in each channel's line
    int writePos_ = 0;
    std::vector<float> lines_;  // interleaved like the stream
};

}  // namespace corvellum
