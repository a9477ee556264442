// 3D audio for headphones: the stereo signal becomes virtual sources around the listener,
// rendered with the measured head-related impulse responses of a SOFA file (by default the set
// libmysofa ships). Binaural mode places the two channels as two sources in front; 5.1 mode
// spreads them over five or six virtual speakers. Rendering runs in blocks of 128 frames, so the
// rendered sound lags the input by 128 frames.
//
// Initialisation and mode switches hold the engine's lock; block processing only tries it and
// lets audio through unchanged while it is busy.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace corvellum {

constexpr const char* kDefaultHrtfPath = "/usr/share/libmysofa/default.sofa";

// Unit direction of a virtual source at `angleDegrees` (0 ahead, positive to the right) for a
// listener at (x, y, z): x right, y up, z backwards. A listener on top of the source hears it
// straight ahead (0, 0, −1).
std::array<float, 3> SpatialDirection(float angleDegrees, float x, float y, float z);

class SpatialAudioEngine {
  public:
    static constexpr int kBlockFrames = 128;
    static constexpr int kMaxPendingFrames = 256;
    static constexpr int kMaxQueuedFrames = 16384;

    explicit SpatialAudioEngine(std::string hrtfPath = kDefaultHrtfPath);
    ~SpatialAudioEngine();
    SpatialAudioEngine(const SpatialAudioEngine&) = delete;
    SpatialAudioEngine& operator=(const SpatialAudioEngine&) = delete;

    // Loads the HRTF set for the rate and creates the sources of the current mode. False with
    // errorText() set when it cannot.
    bool init(int sampleRate);
    // Binaural (false) or 5.1 surround (true); re-creates the sources of a ready engine.
    void setMode(bool surround);
    void setRearCenter(bool on) { rearCenter_.store(on, std::memory_order_relaxed); }

    // Parameters, read by the audio thread at each 128-frame block.
    void setBlend(float percent) { blend_.store(percent, std::memory_order_relaxed); }
    void setWidth(float degrees) { width_.store(degrees, std::memory_order_relaxed); }
    void setRotation(float degrees) { rotation_.store(degrees, std::memory_order_relaxed); }
    void setListener(float x, float y, float z);

    bool ready() const { return ready_.load(); }
    int sampleRate() const;
    bool surround() const;
    bool rearCenter() const { return rearCenter_.load(std::memory_order_relaxed); }
    std::string errorText() const;

    // Renders n interleaved stereo frames in place (blend as set).
    void processBlock(float* stereo, int frames);
    // The stream procedure: stereo streams with a ready engine and a blend above 0 only.
    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    struct Renderer;

    void render(const float* left, const float* right, float* outLeft, float* outRight);

    const std::string hrtfPath_;
    mutable std::mutex mutex_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> rearCenter_{true};
    std::atomic<float> blend_{100.0f}, width_{45.0f}, rotation_{0.0f};
    std::atomic<float> listenerX_{0.0f}, listenerY_{0.0f}, listenerZ_{0.0f};
    int sampleRate_ = 0;
    bool surround_ = false;
    std::string errorText_;
    std::unique_ptr<Renderer> renderer_;
};

// The 3D engine of the running program, created on first use.
SpatialAudioEngine& SpatialEngine();
bool InitSpatialEngine(int sampleRate);
void SetSpatialMode(bool surround);
void ProcessSpatialBlock(float* stereo, int frames);

}  // namespace corvellum
