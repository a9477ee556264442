#include "audio/convolution_reverb.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "audio/dsp_util.h"

namespace corvellum {

struct ConvolutionReverb::Kernel {
    Kernel(int partitions, bool stereo)
        : convolver(kPartitionSize, partitions, stereo ? 2 : 1),
          blockLeft(kPartitionSize),
          blockRight(kPartitionSize),
          wetLeft(kPartitionSize),
          wetRight(kPartitionSize) {}

    void clear() {
        convolver.clear();
        blockLeft.clear();
        blockRight.clear();
        wetLeft.clear();
        wetRight.clear();
        fill = 0;
    }

    StereoPartitionedConvolver convolver;
    AlignedBuffer blockLeft, blockRight;  // the partition being filled
    AlignedBuffer wetLeft, wetRight;      // the wet output of the last full partition
    int fill = 0;
};

ConvolutionReverb::ConvolutionReverb() : fft_(std::make_unique<RealFft>(kFftSize)) {}

ConvolutionReverb::~ConvolutionReverb() = default;

ConvolutionReverb::Prepared::Prepared() = default;
ConvolutionReverb::Prepared::~Prepared() = default;
ConvolutionReverb::Prepared::Prepared(Prepared&&) noexcept = default;
ConvolutionReverb::Prepared& ConvolutionReverb::Prepared::operator=(Prepared&&) noexcept = default;

bool ConvolutionReverb::prepareImpulseResponse(const std::string& path, Prepared* out,
                                               const std::function<bool()>& cancelled) const {
    auto stop = [&] { return cancelled && cancelled(); };
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    const std::int64_t bytes = static_cast<std::int64_t>(info.frames) * info.channels * 4;
    if (info.channels <= 0 || info.frames <= 0 || bytes < 1 || bytes > kMaxImpulseResponseBytes ||
        !fft_->valid()) {
        sf_close(file);
        return false;
    }
    try {
        std::vector<float> samples(static_cast<std::size_t>(info.frames) * info.channels);
        // Read in slices so that a cancelled load stops soon, even on a large file.
        constexpr sf_count_t kSlice = 1 << 16;
        sf_count_t read = 0;
        while (read < info.frames && !stop()) {
            const sf_count_t got = sf_readf_float(file, samples.data() + read * info.channels,
                                                  std::min<sf_count_t>(kSlice, info.frames - read));
            if (got <= 0) break;
            read += got;
        }
        sf_close(file);
        file = nullptr;
        if (read <= 0 || stop()) return false;
        const int frames = static_cast<int>(read);
        const int channels = info.channels;
        const int partitions = (frames + kPartitionSize - 1) / kPartitionSize;
        const bool stereo = channels >= 2;
        auto kernel = std::make_unique<Kernel>(partitions, stereo);
        // De-interleave one side at a time into a contiguous response.
        std::vector<float> side(static_cast<std::size_t>(frames));
        for (int s = 0; s < (stereo ? 2 : 1); ++s) {
            if (stop()) return false;
            for (int i = 0; i < frames; ++i) {
                const float v = samples[static_cast<std::size_t>(i) * channels + s];
                side[i] = std::isfinite(v) ? v : 0.0f;
            }
            kernel->convolver.setResponse(s, side.data(), frames, *fft_);
        }
        out->kernel = std::move(kernel);
        out->path = path;
        out->sampleRate = info.samplerate;
        out->channels = channels;
        out->frames = frames;
        return true;
    } catch (const std::bad_alloc&) {
        if (file != nullptr) sf_close(file);
        return false;
    }
}

bool ConvolutionReverb::install(Prepared prepared) {
    if (!prepared.kernel) return false;
    std::lock_guard<std::mutex> installing(installMutex_);
    try {
        kernels_.reserve(kernels_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Kernel* fresh = prepared.kernel.get();
    kernels_.push_back(std::move(prepared.kernel));
    published_.store(fresh);
    {
        std::lock_guard<std::mutex> lock(infoMutex_);
        path_ = std::move(prepared.path);
        sampleRate_ = prepared.sampleRate;
        channels_ = prepared.channels;
        frames_ = prepared.frames;
        partitions_ = fresh->convolver.partitions();
        loaded_ = true;
    }
    releaseUnusedKernels();
    return true;
}

bool ConvolutionReverb::loadImpulseResponse(const std::string& path) {
    Prepared prepared;
    if (!prepareImpulseResponse(path, &prepared)) return false;
    return install(std::move(prepared));
}

void ConvolutionReverb::releaseUnusedKernels() {
    // A block that started before the newest kernel was published may still hold the previous
    // one; wait for it to end (blocks are short).
    const std::uint64_t epoch = epoch_.load();
    if (epoch & 1u) {
        while (epoch_.load() == epoch) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Kernel* published = published_.load();
    Kernel* active = active_.load();
    std::erase_if(kernels_, [&](const std::unique_ptr<Kernel>& k) {
        return k.get() != published && k.get() != active;
    });
}

void ConvolutionReverb::prepareConvolver(int sampleRate) {
    // The response is used at its own sample count whatever the rate; only the state is reset.
    (void)sampleRate;
    resetRequested_.store(true);
}

bool ConvolutionReverb::irLoaded() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return loaded_;
}
std::string ConvolutionReverb::irPath() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return path_;
}
int ConvolutionReverb::irSampleRate() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return sampleRate_;
}
int ConvolutionReverb::irChannels() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return channels_;
}
int ConvolutionReverb::irFrames() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return frames_;
}
int ConvolutionReverb::partitionCount() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return partitions_;
}

void ConvolutionReverb::process(float* interleaved, int frames, int channels, int sampleRate) {
    if (interleaved == nullptr || frames <= 0 || channels != 2) return;
    epoch_.fetch_add(1);  // odd: inside a block
    Kernel* kernel = published_.load();
    Kernel* previous = active_.load(std::memory_order_relaxed);
    active_.store(kernel);
    if (kernel != nullptr) {
        bool reset = resetRequested_.exchange(false);
        if (kernel != previous || sampleRate != streamRate_ || channels != streamChannels_)
            reset = true;
        streamRate_ = sampleRate;
        streamChannels_ = channels;
        if (reset) kernel->clear();

        DenormalGuard guard;
        SanitizeBlock(interleaved, frames * 2);
        const float wet = std::clamp(mix_.load(std::memory_order_relaxed), 0.0f, 100.0f) / 100.0f;
        const float dry = 1.0f - wet;
        const float gainDb = gainDb_.load(std::memory_order_relaxed);
        const float g =
            (std::isfinite(gainDb) ? DbToGain(std::clamp(gainDb, -60.0f, 60.0f)) : 1.0f) * wet;
        const float scale = 1.0f / kFftSize;
        Kernel& k = *kernel;
        int i = 0;
        while (i < frames) {
            const int n = std::min(frames - i, kPartitionSize - k.fill);
            float* frame = interleaved + 2 * i;
            for (int j = 0; j < n; ++j) {
                const int c = k.fill + j;
                const float l = frame[2 * j], r = frame[2 * j + 1];
                k.blockLeft[c] = l;
                k.blockRight[c] = r;
                frame[2 * j] = g * k.wetLeft[c] + dry * l;
                frame[2 * j + 1] = g * k.wetRight[c] + dry * r;
            }
            k.fill += n;
            i += n;
            if (k.fill == kPartitionSize) {
                k.convolver.process(k.blockLeft.data(), k.blockRight.data(), k.wetLeft.data(),
                                    k.wetRight.data(), *fft_, scale);
                k.fill = 0;
            }
        }
    }
    epoch_.fetch_add(1);  // even: between blocks
}

ConvolutionReverb& Convolver() {
    static ConvolutionReverb convolver;
    return convolver;
}

}  // namespace corvellum
