// The convolution reverb: places the stream in the room captured by an impulse-response file.
// Stereo streams only; the wet signal lags the dry one by one partition (1024 frames). A response
// recorded at another rate than the stream's is resampled to the stream's rate, so the room keeps
// its size and colour whatever the file's rate.
//
// Loading builds the new response and every run-time buffer aside, then hands it to the audio
// thread, which takes it between two blocks; the running procedure is never disturbed and never
// waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/convolution_spectra.h"
#include "audio/dsp_fft.h"

namespace corvellum {

// Impulse responses are limited to this much float data (frames × channels × 4).
constexpr std::int64_t kMaxImpulseResponseBytes = 104857600;

class ConvolutionReverb {
  public:
    struct Kernel;
    // The response as read from its file (left, and right when it has one), at the file's rate.
    struct Response {
        std::vector<float> left, right;
        int sampleRate = 0;
    };
    // An impulse response read and transformed, ready to be installed.
    struct Prepared {
        Prepared();
        ~Prepared();
        Prepared(Prepared&&) noexcept;
        Prepared& operator=(Prepared&&) noexcept;
        std::unique_ptr<Kernel> kernel;
        std::shared_ptr<const Response> response;
        std::string path;
        int sampleRate = 0, channels = 0, frames = 0;
        int kernelRate = 0;  // the rate the kernel was built for
    };

    static constexpr int kPartitionSize = 1024;
    static constexpr int kFftSize = 2 * kPartitionSize;

    ConvolutionReverb();
    ~ConvolutionReverb();
    ConvolutionReverb(const ConvolutionReverb&) = delete;
    ConvolutionReverb& operator=(const ConvolutionReverb&) = delete;

    // Reads and transforms an impulse response (any format libsndfile reads). On failure the
    // previous response stays. Mono responses serve both sides; of more channels the first two
    // are the left and right. Not to be called from two threads at once.
    bool loadImpulseResponse(const std::string& path);
    // The two halves of a load, for a loader thread: the slow part, which touches nothing the
    // convolver runs with (`cancelled` is polled while reading and transforming; null = never),
    // and the swap into the running procedure. Any thread but the audio thread.
    bool prepareImpulseResponse(const std::string& path, Prepared* out,
                                const std::function<bool()>& cancelled = {}) const;
    bool install(Prepared prepared);
    // Clears the run-time state before the next block (a new stream) and makes the response
    // follow the stream's rate: one at another rate is resampled here, on the caller's thread,
    // from the copy kept in memory (the file is not read again). Loads after it build for this
    // rate. Any thread but the audio thread.
    void prepareConvolver(int sampleRate);

    void setMix(float percent) { mix_.store(percent, std::memory_order_relaxed); }
    void setGainDb(float db) { gainDb_.store(db, std::memory_order_relaxed); }

    bool irLoaded() const;
    std::string irPath() const;
    int irSampleRate() const;  // of the file
    int irKernelRate() const;  // the response's rate as it is applied
    int irChannels() const;
    int irFrames() const;
    int partitionCount() const;

    void process(float* interleaved, int frames, int channels, int sampleRate);

  private:
    std::unique_ptr<RealFft> fft_;
    std::atomic<float> mix_{50.0f};
    std::atomic<float> gainDb_{0.0f};

    // Kernels change hands without a lock: the loader publishes the newest in `published_`; the
    // audio thread copies it to `active_` at the start of a block (`epoch_` is odd while a block
    // runs). The loader frees a kernel once it is neither published nor active and no block that
    // began before its replacement is still running.
    std::atomic<Kernel*> published_{nullptr};
    std::atomic<Kernel*> active_{nullptr};
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<bool> resetRequested_{false};
    std::mutex installMutex_;                       // loader side: one install at a time
    std::vector<std::unique_ptr<Kernel>> kernels_;  // loader side
    std::shared_ptr<const Response> response_;      // loader side: of the installed kernel
    std::atomic<int> targetRate_{0};                // the stream's rate; 0 = the file's
    mutable std::mutex infoMutex_;  // the description below; never taken by the audio thread
    std::string path_;
    int sampleRate_ = 44100, channels_ = 2, frames_ = 0, partitions_ = 0, kernelRate_ = 0;
    bool loaded_ = false;

    // Audio-thread state.
    int streamRate_ = 0;
    int streamChannels_ = 0;

    void releaseUnusedKernels();
    // Transforms `response` at `rate` into out->kernel; false when cancelled or out of memory.
    bool buildKernel(const std::shared_ptr<const Response>& response, int rate, Prepared* out,
                     const std::function<bool()>& cancelled) const;
    // Rebuilds the installed response when it is not at the stream's rate.
    void matchStreamRate();
};

// The convolver of the running program, created on first use.
ConvolutionReverb& Convolver();

}  // namespace corvellum
