/*
 * Runs a convolution reverb on stereo blocks with an impulse response that can be swapped while
 * audio plays. prepareImpulseResponse reads and de-interleaves a response file, buildKernel
 * resamples it to the stream's rate and transforms its partitions, and install() publishes the new
 * Kernel through an atomic pointer. The audio thread picks up the published kernel at the start of
 * each block and brackets the block with an epoch counter that is odd while it runs; installers
 * wait on that counter before freeing kernels no block uses. A change of stream rate rebuilds the
 * kernel from the kept Response.
 */
#include "audio/convolution_reverb.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "audio/dsp_util.h"

namespace corvellum {

// Holds the convolver with its transformed response, the partition being gathered and the wet
// output of the last full partition, which plays while the next one fills.
struct ConvolutionReverb::Kernel {
    Kernel(int partitions, bool stereo)
        : convolver(kPartitionSize, partitions, stereo ? 2 : 1),
          blockLeft(kPartitionSize),
          blockRight(kPartitionSize),
          wetLeft(kPartitionSize),
          wetRight(kPartitionSize) {}

    // Used on a reset so a new stream starts without an old tail or a half-filled partition.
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

namespace {

// One side of a response at another rate. The samples are scaled by the rate ratio so that the
// room's loudness stays the same: at twice the rate the same sound spans twice the samples.
bool Resample(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>* out) {
    // Example: a 48000 Hz response at 44100 Hz gives ratio 0.91875; the output is sized one above
    // ceil(n × ratio) and then cut to what was generated.
    const double ratio = double(toRate) / double(fromRate);
    out->assign(static_cast<std::size_t>(std::ceil(double(in.size()) * ratio)) + 1, 0.0f);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = long(in.size());
    data.data_out = out->data();
    data.output_frames = long(out->size());
    data.src_ratio = ratio;
    // Clean to 90 % of the band, and quick enough for a change of track on the UI thread.
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) return false;
    // At least one sample is kept, so a kernel never has zero frames.
    out->resize(static_cast<std::size_t>(std::max(1L, data.output_frames_gen)));
    // 48000 → 44100 gives a scale of about 1.088; non-finite results become 0.
    const float scale = float(double(fromRate) / double(toRate));
    for (float& v : *out) v = std::isfinite(v) ? v * scale : 0.0f;
    return true;
}

}  // namespace

bool ConvolutionReverb::buildKernel(const std::shared_ptr<const Response>& response, int rate,
                                    Prepared* out, const std::function<bool()>& cancelled) const {
    // An empty callback means the build is never cancelled.
    auto stop = [&] { return cancelled && cancelled(); };
    const bool stereo = !response->right.empty();
    // Resampling happens only when both rates are known and differ; otherwise the sides are copied
    // and the kernel keeps the file's rate.
    const bool convert = rate > 0 && rate != response->sampleRate && response->sampleRate > 0;
    try {
        std::vector<float> sides[2];
        for (int s = 0; s < (stereo ? 2 : 1); ++s) {
            if (stop()) return false;
            const std::vector<float>& raw = s == 0 ? response->left : response->right;
            if (!convert) {
                sides[s] = raw;
            } else if (!Resample(raw, response->sampleRate, rate, &sides[s])) {
                return false;
            }
        }
        const int frames = static_cast<int>(sides[0].size());
        // The right side takes the left's length so both channels share one partition count.
        if (stereo) sides[1].resize(sides[0].size(), 0.0f);
        // Rounded up: if kPartitionSize were 1024, 2500 frames would need 3 partitions.
        const int partitions = (frames + kPartitionSize - 1) / kPartitionSize;
        auto kernel = std::make_unique<Kernel>(partitions, stereo);
        for (int s = 0; s < (stereo ? 2 : 1); ++s) {
            if (stop()) return false;
            kernel->convolver.setResponse(s, sides[s].data(), frames, *fft_);
        }
        // out is written only once everything is built, so a cancellation or failure leaves it as
        // it was.
        out->kernel = std::move(kernel);
        out->response = response;
        out->kernelRate = convert ? rate : response->sampleRate;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ConvolutionReverb::prepareImpulseResponse(const std::string& path, Prepared* out,
                                               const std::function<bool()>& cancelled) const {
    auto stop = [&] { return cancelled && cancelled(); };
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    // Size as 32-bit floats, computed in 64 bits before it is checked against the limit.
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
            // A short or failed read ends the loop and whatever was read so far is used.
            if (got <= 0) break;
            read += got;
        }
        sf_close(file);
        file = nullptr;
        if (read <= 0 || stop()) return false;
        const int frames = static_cast<int>(read);
        const int channels = info.channels;
        // Files with more than two channels contribute only their first two.
        const bool stereo = channels >= 2;
        // De-interleave one side at a time into a contiguous response.
        auto response = std::make_shared<Response>();
        response->sampleRate = info.samplerate;
        for (int s = 0; s < (stereo ? 2 : 1); ++s) {
            std::vector<float>& side = s == 0 ? response->left : response->right;
            side.resize(static_cast<std::size_t>(frames));
            for (int i = 0; i < frames; ++i) {
                const float v = samples[static_cast<std::size_t>(i) * channels + s];
                // Non-finite samples become 0 so they cannot spread through the convolution.
                side[i] = std::isfinite(v) ? v : 0.0f;
            }
        }
        // The interleaved copy is released before the kernel is built, which lowers peak memory.
        samples.clear();
        samples.shrink_to_fit();
        // The kernel is built for the rate last passed to prepareConvolver.
        if (!buildKernel(response, targetRate_.load(), out, cancelled)) return false;
        out->path = path;
        out->sampleRate = info.samplerate;
        out->channels = channels;
        out->frames = frames;
        return true;
    } catch (const std::bad_alloc&) {
        // The file is still open only when the allocation failed before it was closed.
        if (file != nullptr) sf_close(file);
        return false;
    }
}

bool ConvolutionReverb::install(Prepared prepared) {
    if (!prepared.kernel) return false;
    {
        // installMutex_ makes installers take turns, so kernels_ and response_ change under one
        // lock.
        std::lock_guard<std::mutex> installing(installMutex_);
        try {
            // Reserving first means push_back cannot throw after the kernel has left prepared.
            kernels_.reserve(kernels_.size() + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        Kernel* fresh = prepared.kernel.get();
        kernels_.push_back(std::move(prepared.kernel));
        response_ = std::move(prepared.response);
        // From its next block the audio thread uses this kernel.
        published_.store(fresh);
        {
            std::lock_guard<std::mutex> lock(infoMutex_);
            path_ = std::move(prepared.path);
            sampleRate_ = prepared.sampleRate;
            channels_ = prepared.channels;
            frames_ = prepared.frames;
            partitions_ = fresh->convolver.partitions();
            kernelRate_ = prepared.kernelRate;
            loaded_ = true;
        }
        // Runs while installMutex_ is still held, so no other installer adds a kernel while old
        // ones are erased.
        releaseUnusedKernels();
    }
    // The stream's rate may have changed while this response was being prepared.
    matchStreamRate();
    return true;
}

// Rebuilds the kernel when the stream's rate differs from the one it was built for: it copies what
// it needs under both locks, builds without them, then installs. install() calls back here and
// finds kernelRate_ equal to the rate, so it returns unless the rate changed meanwhile.
void ConvolutionReverb::matchStreamRate() {
    const int rate = targetRate_.load();
    std::shared_ptr<const Response> response;
    std::string path;
    int sampleRate = 0, channels = 0, frames = 0;
    {
        std::lock_guard<std::mutex> installing(installMutex_);
        std::lock_guard<std::mutex> lock(infoMutex_);
        // Locks are taken in the same order as in install(); nothing is rebuilt without a positive
        // target rate or a loaded response, or when the kernel already matches.
        if (rate <= 0 || !response_ || !loaded_ || kernelRate_ == rate) return;
        response = response_;
        path = path_;
        sampleRate = sampleRate_;
        channels = channels_;
        frames = frames_;
    }
    Prepared prepared;
    if (!buildKernel(response, rate, &prepared, {})) return;  // the response stays as it was
    prepared.path = std::move(path);
    prepared.sampleRate = sampleRate;
    prepared.channels = channels;
    prepared.frames = frames;
    install(std::move(prepared));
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
    // An odd epoch means a block is running; once the counter moves on, that block has ended.
    if (epoch & 1u) {
        while (epoch_.load() == epoch) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Kernel* published = published_.load();
    Kernel* active = active_.load();
    // Only the published kernel and the one the last block used survive; every other kernel is
    // freed.
    std::erase_if(kernels_, [&](const std::unique_ptr<Kernel>& k) {
        return k.get() != published && k.get() != active;
    });
}

void ConvolutionReverb::prepareConvolver(int sampleRate) {
    // A non-positive rate keeps the previous target but still asks for a reset.
    if (sampleRate > 0) targetRate_.store(sampleRate);
    // The audio thread clears the kernel at the start of its next block.
    resetRequested_.store(true);
    matchStreamRate();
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
int ConvolutionReverb::irKernelRate() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return kernelRate_;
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
    // Only stereo is processed; other blocks pass unchanged and leave the epoch alone.
    if (interleaved == nullptr || frames <= 0 || channels != 2) return;
    epoch_.fetch_add(1);  // odd: inside a block
    Kernel* kernel = published_.load();
    Kernel* previous = active_.load(std::memory_order_relaxed);
    // Recording the kernel in use keeps releaseUnusedKernels from freeing it.
    active_.store(kernel);
    if (kernel != nullptr) {
        bool reset = resetRequested_.exchange(false);
        // A new kernel, rate or channel count also clears the state, so a tail from another
        // response or format never plays.
        if (kernel != previous || sampleRate != streamRate_ || channels != streamChannels_)
            reset = true;
        streamRate_ = sampleRate;
        streamChannels_ = channels;
        if (reset) kernel->clear();

        DenormalGuard guard;
        SanitizeBlock(interleaved, frames * 2);
        // Mix is a percentage: 30 gives wet 0.3 and dry 0.7, and the wet share also scales the
        // convolver gain.
        const float wet = std::clamp(mix_.load(std::memory_order_relaxed), 0.0f, 100.0f) / 100.0f;
        const float dry = 1.0f - wet;
        const float gainDb = gainDb_.load(std::memory_order_relaxed);
        const float g =
            (std::isfinite(gainDb) ? DbToGain(std::clamp(gainDb, -60.0f, 60.0f)) : 1.0f) * wet;
        const float scale = 1.0f / kFftSize;
        Kernel& k = *kernel;
        int i = 0;
        while (i < frames) {
            // Work up to the end of the current partition; a block may stop mid-partition and the
            // next block carries on from fill.
            const int n = std::min(frames - i, kPartitionSize - k.fill);
            float* frame = interleaved + 2 * i;
            for (int j = 0; j < n; ++j) {
                const int c = k.fill + j;
                const float l = frame[2 * j], r = frame[2 * j + 1];
                k.blockLeft[c] = l;
                k.blockRight[c] = r;
                // The output mixes the dry sample with the wet sample at the same position of the
                // previous partition, so the wet signal lags the input by one partition.
                frame[2 * j] = g * k.wetLeft[c] + dry * l;
                frame[2 * j + 1] = g * k.wetRight[c] + dry * r;
            }
            k.fill += n;
            i += n;
            if (k.fill == kPartitionSize) {
                // A full partition is convolved and its wet result replaces the one just played
                // out.
                k.convolver.process(k.blockLeft.data(), k.blockRight.data(), k.wetLeft.data(),
                                    k.wetRight.data(), *fft_, scale);
                k.fill = 0;
            }
        }
    }
    epoch_.fetch_add(1);  // even: between blocks
}

// One reverb for the whole process, built on first use.
ConvolutionReverb& Convolver() {
    static ConvolutionReverb convolver;
    return convolver;
}

}  // namespace corvellum
