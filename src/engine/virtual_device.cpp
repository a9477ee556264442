// The "null" device (audio is consumed and dropped) and "file:PATH.wav" (audio is written to a
// float WAV file). Both run in real time, or, in fast mode, as fast as the engine produces.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/errors.h"
#include "engine/mixer.h"
#include "engine/output_device.h"

namespace corvellum::engine {

namespace {

// In real-time mode the thread wakes about every 10 ms and renders the frames the clock says are
// due, which at 48000 Hz is about 480 frames per tick.
constexpr int kTickMs = 10;
// Caps one render call and sizes the scratch block. Fast mode takes at most this many available
// frames per pass, and a real-time backlog is rendered in chunks of this size.
constexpr int kFastBlockFrames = 4096;
const std::string kFilePrefix = "file:";

// Output device with no hardware: a thread pulls mixed audio from TheMixer and either drops it or
// appends it to file_. It is paced by the wall clock or, when fast_, by what the mixer has ready.
class VirtualDevice final : public OutputDevice {
  public:
    // Takes ownership of file, which is null for the "null" device. wake is called in fast mode to
    // ask the producer for more audio. No thread runs until start().
    VirtualDevice(int rate, bool fast, SNDFILE* file, std::function<void()> wake)
        : rate_(rate), fast_(fast), file_(file), wake_(std::move(wake)) {}

    // quit_ is set under the lock so the thread's waits see it. The thread is joined before file_
    // is closed, so no write is in flight when the file closes.
    ~VirtualDevice() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (file_) sf_close(file_);
    }

    bool start() override {
        // The thread begins paused, because paused_ starts true, and renders nothing until
        // pause(false).
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void pause(bool paused) override {
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
        }
        cv_.notify_all();
    }

    void poke() override { cv_.notify_all(); }

    int rate() const override { return rate_; }

  private:
    // mutex_ is held only while flags are read and while waiting. Rendering and file writes run
    // unlocked, so pause() and the destructor never block on the mixer.
    void run() {
        std::vector<float> block(std::size_t(kFastBlockFrames) * kMixChannels);
        auto clockStart = std::chrono::steady_clock::now();
        std::int64_t rendered = 0;
        bool wasPaused = true;
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (paused_) {
                wasPaused = true;
                cv_.wait(lock, [this] { return quit_ || !paused_; });
                continue;
            }
            // Restarting the clock after a pause keeps the paused time out of the due-frame count.
            // Without this, the first tick would render the whole pause at once.
            if (wasPaused) {
                clockStart = std::chrono::steady_clock::now();
                rendered = 0;
                wasPaused = false;
            }
            std::int64_t frames = 0;
            if (fast_) {
                // Renders only what the mixer has ready. When nothing is ready, the producer is
                // woken outside the lock and the mixer is polled again after 2 ms.
                frames = std::min<std::int64_t>(TheMixer().availableFrames(), kFastBlockFrames);
                if (frames == 0) {
                    lock.unlock();
                    wake_();
                    lock.lock();
                    cv_.wait_for(lock, std::chrono::milliseconds(2));
                    continue;
                }
            } else {
                cv_.wait_for(lock, std::chrono::milliseconds(kTickMs));
                if (quit_ || paused_) continue;
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart)
                        .count();
                // Frames due since clockStart less those already written. For example, 0.25 s at
                // 44100 Hz gives 11025, less 10800 rendered, which leaves 225 frames for this
                // tick.
                frames = std::int64_t(elapsed * rate_) - rendered;
            }
            lock.unlock();
            // A backlog larger than one block, such as after a stall, is rendered in successive
            // chunks of at most 4096 frames.
            while (frames > 0) {
                const int n = static_cast<int>(std::min<std::int64_t>(frames, kFastBlockFrames));
                TheMixer().render(block.data(), n, !fast_);
                if (file_) sf_writef_float(file_, block.data(), n);
                rendered += n;
                frames -= n;
            }
            // After each fast pass the producer is woken to refill what was just consumed.
            if (fast_) wake_();
            lock.lock();
        }
    }

    int rate_;
    bool fast_;
    SNDFILE* file_;
    std::function<void()> wake_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool quit_ = false;
    bool paused_ = true;
};

}  // namespace

// True for "null" and for any name starting with "file:", including one with an empty path, which
// OpenVirtualDevice then refuses.
bool IsVirtualDeviceName(const std::string& name) {
    return name == "null" || name.rfind(kFilePrefix, 0) == 0;
}

std::unique_ptr<OutputDevice> OpenVirtualDevice(const std::string& name, int rate, bool fast,
                                                std::function<void()> wakeProducer) {
    SNDFILE* file = nullptr;
    if (name.rfind(kFilePrefix, 0) == 0) {
        const std::string path = name.substr(kFilePrefix.size());
        if (path.empty()) {
            SetLastError(kErrorDevice);
            return nullptr;
        }
        // The WAV gets the engine's rate and kMixChannels float channels, matching the interleaved
        // blocks that run() writes with sf_writef_float.
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = kMixChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            SetLastError(kErrorDevice);
            return nullptr;
        }
    } else if (name != "null") {
        SetLastError(kErrorDevice);
        return nullptr;
    }
    return std::make_unique<VirtualDevice>(rate, fast, file, std::move(wakeProducer));
}

}  // namespace corvellum::engine
