/*
 * Renders stereo audio binaurally. Each block is spread over two virtual speakers, or five or six
 * in surround mode, at angles set by width and rotation; each speaker is convolved with the
 * nearest measured HRTF pair for its direction from the listener, and all are summed into the two
 * ears. init opens the SOFA set with libmysofa and builds a Renderer holding per-source
 * partitioned convolvers and the frame queues; setMode switches between the stereo and surround
 * layouts. processBlock gathers incoming frames into fixed blocks of kBlockFrames, renders each
 * one into a ring queue, and writes the queued output back over the input blended with the dry
 * signal, so the output lags one block. Changes of state take mutex_, and the audio path skips a
 * call while that lock is busy.
 */
#include "audio/spatial_engine.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <numbers>
#include <vector>

#include "audio/convolution_partitions.h"
#include "audio/dsp_fft.h"
#include "audio/dsp_util.h"

namespace corvellum {

namespace {
// Every rendered block has this many frames; its spectra come from a 2*kB FFT with kB+1 bins.
constexpr int kB = SpatialAudioEngine::kBlockFrames;
// Enough for the six speakers of the rear-centre surround layout.
constexpr int kMaxSources = 6;
// Interaural delays the HRTF set stores apart from its filters, in samples; longer ones are cut.
constexpr int kMaxHrirDelay = 64;
// init accepts only sample rates in this range.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;

// Row of each speaker's feed in feeds; the stereo layout uses rows 0 and 1 for left and right.
enum Speaker { kFrontLeft, kFrontRight, kCentre, kSideLeft, kSideRight, kRearCentre };

std::string Format(const char* format, auto... args) {
    char buffer[512];
    // Messages longer than the 512-byte buffer are cut short by snprintf.
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}
}  // namespace

// Unit vector from the listener at (x, y, z) to a point at angleDegrees on the unit circle, with 0
// straight ahead on -z and 90 on +x: e.g. angle 90 with the listener at the origin gives (1, 0,
// 0).
std::array<float, 3> SpatialDirection(float angleDegrees, float x, float y, float z) {
    const double theta = angleDegrees * std::numbers::pi / 180.0;
    const double dx = std::sin(theta) - x;
    const double dy = -y;
    const double dz = -std::cos(theta) - z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A listener on the point itself gets straight ahead; the negated test also sends NaN
    // coordinates there.
    if (!(length >= 0.0001)) return {0.0f, 0.0f, -1.0f};
    return {static_cast<float>(dx / length), static_cast<float>(dy / length),
            static_cast<float>(dz / length)};
}

// Everything that exists only while the engine is initialised: the HRTF set, one convolver per
// virtual source and the queues.
struct SpatialAudioEngine::Renderer {
    // Two filter slots per ear: current is the one in use and the other takes the next filter, so
    // the previous one stays available for a fade.
    struct Source {
        Source(int partitions)
            : input(kB, partitions),
              left{PartitionedResponse(kB, partitions), PartitionedResponse(kB, partitions)},
              right{PartitionedResponse(kB, partitions), PartitionedResponse(kB, partitions)} {}
        PartitionedInput input;
        PartitionedResponse left[2], right[2];
        int current = 0;
        bool hasFilter = false;
        std::array<float, 3> direction{};
    };

    // Partitions cover the filter plus the longest delay: with a 256-tap filter and 128-frame
    // blocks, (256 + 64 + 127) / 128 gives 3.
    Renderer(MYSOFA_EASY* set, int filterLength)
        : hrtf(set),
          filterLength(filterLength),
          partitions((filterLength + kMaxHrirDelay + kB - 1) / kB),
          fft(2 * kB),
          irLeft(static_cast<std::size_t>(filterLength)),
          irRight(static_cast<std::size_t>(filterLength)),
          scratch(2 * kB),
          feeds(static_cast<std::size_t>(kMaxSources) * kB),
          outNew(2 * kB),
          outOld(2 * kB),
          pending(2 * SpatialAudioEngine::kMaxPendingFrames),
          queue(2 * SpatialAudioEngine::kMaxQueuedFrames) {
        // New-filter and old-filter spectrum sums for each ear, plus one temporary spectrum.
        const int stride = SpectrumStride(kB + 1);
        for (auto* b : {&newRe, &newIm, &oldRe, &oldIm}) {
            (*b)[0] = AlignedBuffer(stride);
            (*b)[1] = AlignedBuffer(stride);
        }
        tempRe = AlignedBuffer(stride);
        tempIm = AlignedBuffer(stride);
        sources.reserve(kMaxSources);
        // All six sources are built up front whatever the mode, so setMode needs no allocation.
        for (int s = 0; s < kMaxSources; ++s) sources.emplace_back(partitions);
        resetQueues();
    }
    // Once constructed, the Renderer is the one that closes the HRTF set.
    ~Renderer() { mysofa_close(hrtf); }

    // Clears each source's input history and marks every source unfiltered, so the next block
    // loads filters without a fade.
    void resetQueues() {
        for (Source& s : sources) {
            s.input.clear();
            s.hasFilter = false;
        }
        pendingFrames = 0;
        // The output starts with one block of silence: the rendering lag.
        queue.clear();
        queueRead = 0;
        queueFrames = kB;
    }

    // Looks up the nearest measured direction and transforms it into the source's spare slot.
    void loadFilter(Source& source, const std::array<float, 3>& d, int sampleRate) {
        // Our axes are x right, y up, z back; the SOFA set's are x ahead, y left, z up.
        float delayLeft = 0.0f, delayRight = 0.0f;
        // No interpolation between measurements, which is why filters change in steps as the
        // direction moves.
        mysofa_getfilter_float_nointerp(hrtf, -d[2], -d[0], d[1], irLeft.data(), irRight.data(),
                                        &delayLeft, &delayRight);
        // Delays come in seconds; non-finite ones count as 0, and others are rounded to samples
        // and bounded to 0..64: e.g. 0.0003 s at 48000 Hz gives 14.
        const auto toSamples = [&](float seconds) {
            const float v = std::isfinite(seconds) ? seconds * sampleRate : 0.0f;
            return std::clamp(static_cast<int>(std::lround(v)), 0, kMaxHrirDelay);
        };
        // Writes into the slot not in use; render flips current afterwards.
        const int next = 1 - source.current;
        source.left[next].assign(irLeft.data(), filterLength, toSamples(delayLeft), fft,
                                 scratch.data());
        source.right[next].assign(irRight.data(), filterLength, toSamples(delayRight), fft,
                                  scratch.data());
    }

    MYSOFA_EASY* hrtf;
    int filterLength;
    int partitions;
    RealFft fft;
    AlignedBuffer irLeft, irRight, scratch, feeds, outNew, outOld;
    AlignedBuffer newRe[2], newIm[2], oldRe[2], oldIm[2], tempRe, tempIm;
    std::vector<Source> sources;
    AlignedBuffer pending;  // stereo frames not yet rendered
    int pendingFrames = 0;
    // A ring of kMaxQueuedFrames stereo frames: queueRead is the oldest filled slot and
    // queueFrames is how many are filled.
    AlignedBuffer queue;  // rendered stereo frames, a ring
    int queueRead = 0;
    int queueFrames = 0;
};

SpatialAudioEngine::SpatialAudioEngine(std::string hrtfPath) : hrtfPath_(std::move(hrtfPath)) {}

SpatialAudioEngine::~SpatialAudioEngine() = default;

void SpatialAudioEngine::setListener(float x, float y, float z) {
    // Each coordinate is a separate relaxed atomic, so a block may see some coordinates old and
    // others new.
    listenerX_.store(x, std::memory_order_relaxed);
    listenerY_.store(y, std::memory_order_relaxed);
    listenerZ_.store(z, std::memory_order_relaxed);
}

int SpatialAudioEngine::sampleRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sampleRate_;
}

bool SpatialAudioEngine::surround() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return surround_;
}

std::string SpatialAudioEngine::errorText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errorText_;
}

bool SpatialAudioEngine::init(int sampleRate) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorText_.clear();
    // Already ready at this rate: nothing to rebuild. Otherwise the old renderer goes first, so
    // any failure below leaves the engine not ready.
    if (ready_.load() && sampleRate == sampleRate_) return true;
    ready_.store(false);
    renderer_.reset();

    if (sampleRate < kMinRate || sampleRate > kMaxRate) {
        errorText_ =
            Format("HRTF creation failed (sample rate %d Hz). The audio format may be unsupported.",
                   sampleRate);
        return false;
    }
    // Checked first, so a missing or unreadable file gets its own message.
    if (!std::ifstream(hrtfPath_, std::ios::binary).good()) {
        errorText_ =
            Format("Failed to load the HRTF set %s. Make sure the libmysofa package is installed.",
                   hrtfPath_.c_str());
        return false;
    }
    int filterLength = 0;
    int error = 0;
    MYSOFA_EASY* set =
        mysofa_open(hrtfPath_.c_str(), static_cast<float>(sampleRate), &filterLength, &error);
    // On any failure, a set that was returned is closed before the error code is reported.
    if (set == nullptr || error != MYSOFA_OK || filterLength <= 0) {
        if (set != nullptr) mysofa_close(set);
        errorText_ = Format(
            "HRTF creation failed (error %d, sample rate %d Hz). The HRTF file may be corrupt or "
            "the audio format unsupported.",
            error, sampleRate);
        return false;
    }
    try {
        // The Renderer takes ownership of set only once built; on bad_alloc the set is closed here
        // instead.
        renderer_ = std::make_unique<Renderer>(set, filterLength);
    } catch (const std::bad_alloc&) {
        mysofa_close(set);
        errorText_ = Format("%s mode: binaural effect creation failed (out of memory).",
                            surround_ ? "5.1 Surround" : "Binaural");
        return false;
    }
    sampleRate_ = sampleRate;
    ready_.store(true);
    return true;
}

void SpatialAudioEngine::setMode(bool surround) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (surround == surround_) return;
    // ready_ stays false while the layout changes, so processBlock skips; the queues are reset
    // because the sources of the new layout need fresh filters and input history.
    const bool wasReady = ready_.load();
    ready_.store(false);
    surround_ = surround;
    if (wasReady && renderer_) {
        renderer_->resetQueues();
        ready_.store(true);
    }
}

void SpatialAudioEngine::render(const float* left, const float* right, float* outLeft,
                                float* outRight) {
    // Called only from processBlock, with the lock held and a renderer present; it turns one block
    // of kB frames into kB output frames per ear.
    Renderer& r = *renderer_;
    const float w = width_.load(std::memory_order_relaxed);
    const float rho = rotation_.load(std::memory_order_relaxed);
    const float x = listenerX_.load(std::memory_order_relaxed);
    const float y = listenerY_.load(std::memory_order_relaxed);
    const float z = listenerZ_.load(std::memory_order_relaxed);

    float angles[kMaxSources];
    float gains[kMaxSources];
    int count;
    float outputScale;
    float* feed = r.feeds.data();
    if (!surround_) {
        count = 2;
        // Stereo layout: left at -w and right at +w, both turned by -rho, each fed one input
        // channel at full gain.
        angles[0] = -w - rho;
        angles[1] = w - rho;
        gains[0] = gains[1] = 1.0f;
        std::copy(left, left + kB, feed);
        std::copy(right, right + kB, feed + kB);
        outputScale = 0.707f;
    } else {
        const bool rear = rearCenter_.load(std::memory_order_relaxed);
        count = rear ? 6 : 5;
        // Angle of the side or rear speakers: with rear centre, w of 30 gives 165 degrees; without
        // it, 0.33 * 30 + 90 gives 99.9.
        const float f = rear ? 180.0f - w / 2 : 0.33f * w + 90.0f;
        const float a[] = {rho - w, rho + w, rho, rho - f, rho + f, rho + 180.0f};
        const float g[] = {0.9f, 0.9f, 0.7f, 1.0f, 1.0f, 1.0f};
        std::copy(a, a + 6, angles);
        std::copy(g, g + 6, gains);
        // Upmix: the centre and rear centre come from the mid signal, and each side is its own
        // channel minus half the other.
        for (int i = 0; i < kB; ++i) {
            const float l = left[i], rr = right[i], mid = (l + rr) * 0.5f;
            feed[kFrontLeft * kB + i] = l;
            feed[kFrontRight * kB + i] = rr;
            feed[kCentre * kB + i] = 0.6f * mid;
            feed[kSideLeft * kB + i] = l - 0.5f * rr;
            feed[kSideRight * kB + i] = rr - 0.5f * l;
            feed[kRearCentre * kB + i] = 0.9f * mid;
        }
        outputScale = rear ? 0.33f : 0.38f;
    }

    bool anyChanged = false;
    bool changed[kMaxSources] = {};
    for (int s = 0; s < count; ++s) {
        Renderer::Source& source = r.sources[s];
        const auto d = SpatialDirection(angles[s], x, y, z);
        // A filter is loaded only on first use or when the direction moves; directions compare as
        // exact floats.
        if (!source.hasFilter || d != source.direction) {
            r.loadFilter(source, d, sampleRate_);
            // A source that had no filter yet starts on the new one without a fade.
            if (source.hasFilter) {
                changed[s] = true;
                anyChanged = true;
            }
            source.current = 1 - source.current;
            source.direction = d;
            source.hasFilter = true;
        }
        // Every active source's input is pushed each block, whether or not its filter changed.
        source.input.push(feed + s * kB, r.fft);
    }

    for (int ear = 0; ear < 2; ++ear) {
        r.newRe[ear].clear();
        r.newIm[ear].clear();
        // The old-filter sums are cleared and filled only when some source changed its filter.
        if (anyChanged) {
            r.oldRe[ear].clear();
            r.oldIm[ear].clear();
        }
    }
    for (int s = 0; s < count; ++s) {
        Renderer::Source& source = r.sources[s];
        const int cur = source.current;
        // For an unchanged source, old equals cur, so its part of the old mix matches the new one
        // and the fade leaves it as it is.
        const int old = changed[s] ? 1 - cur : cur;
        source.input.accumulate(source.left[cur], gains[s], r.newRe[0].data(), r.newIm[0].data(),
                                r.tempRe.data(), r.tempIm.data());
        source.input.accumulate(source.right[cur], gains[s], r.newRe[1].data(), r.newIm[1].data(),
                                r.tempRe.data(), r.tempIm.data());
        if (anyChanged) {
            source.input.accumulate(source.left[old], gains[s], r.oldRe[0].data(),
                                    r.oldIm[0].data(), r.tempRe.data(), r.tempIm.data());
            source.input.accumulate(source.right[old], gains[s], r.oldRe[1].data(),
                                    r.oldIm[1].data(), r.tempRe.data(), r.tempIm.data());
        }
    }
    // Combines the layout's output scale with 1/(2*kB), the FFT size.
    const float scale = outputScale / (2 * kB);
    float* outs[2] = {outLeft, outRight};
    for (int ear = 0; ear < 2; ++ear) {
        FinishBlock(r.fft, r.newRe[ear].data(), r.newIm[ear].data(), r.scratch.data(), scale,
                    outs[ear]);
        if (anyChanged) {
            // Nearest-direction filters switch in steps; fade across the block to avoid a click.
            FinishBlock(r.fft, r.oldRe[ear].data(), r.oldIm[ear].data(), r.scratch.data(), scale,
                        r.outOld.data());
            for (int i = 0; i < kB; ++i) {
                // t runs from 0.5/kB to (kB - 0.5)/kB, so the block moves from nearly all old
                // filter to nearly all new.
                const float t = (i + 0.5f) / kB;
                outs[ear][i] = outs[ear][i] * t + r.outOld[i] * (1.0f - t);
            }
        }
    }
}

void SpatialAudioEngine::processBlock(float* stereo, int n) {
    if (stereo == nullptr || n <= 0 || !ready_.load()) return;
    // try_to_lock keeps the audio thread from waiting on init or setMode; the block then passes
    // through dry.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !renderer_) return;
    DenormalGuard guard;
    SanitizeBlock(stereo, 2 * n);
    Renderer& r = *renderer_;
    float blockLeft[kB], blockRight[kB], outLeft[kB], outRight[kB];

    int consumed = 0;
    // Renders while a full block is on hand and the queue has room for it: with 128-frame blocks,
    // 30 pending frames and 200 new ones, the first block takes all 30 pending and 98 new frames.
    while (r.pendingFrames + (n - consumed) >= kB && r.queueFrames + kB <= kMaxQueuedFrames) {
        // Pending frames first, then this block's.
        int taken = 0;
        for (; taken < r.pendingFrames && taken < kB; ++taken) {
            blockLeft[taken] = r.pending[2 * taken];
            blockRight[taken] = r.pending[2 * taken + 1];
        }
        const int fromPending = taken;
        if (fromPending > 0) {
            std::copy(r.pending.data() + 2 * fromPending, r.pending.data() + 2 * r.pendingFrames,
                      r.pending.data());
            r.pendingFrames -= fromPending;
        }
        for (; taken < kB; ++taken, ++consumed) {
            blockLeft[taken] = stereo[2 * consumed];
            blockRight[taken] = stereo[2 * consumed + 1];
        }
        render(blockLeft, blockRight, outLeft, outRight);
        for (int i = 0; i < kB; ++i) {
            // Each rendered frame goes after those already queued, wrapping around the ring.
            const int slot = (r.queueRead + r.queueFrames + i) % kMaxQueuedFrames;
            r.queue[2 * slot] = outLeft[i];
            r.queue[2 * slot + 1] = outRight[i];
        }
        r.queueFrames += kB;
    }
    // Keep what was not rendered, up to the pending capacity.
    const int keep = std::min(n - consumed, kMaxPendingFrames - r.pendingFrames);
    std::copy(stereo + 2 * consumed, stereo + 2 * (consumed + keep),
              r.pending.data() + 2 * r.pendingFrames);
    r.pendingFrames += keep;

    // blend_ is in percent and capped at 1 here; at 100 or more, the rendered signal replaces the
    // input.
    const float x = std::min(blend_.load(std::memory_order_relaxed) / 100.0f, 1.0f);
    // Only as many frames as are queued are replaced; the rest of this call's frames stay dry.
    const int k = std::min(n, r.queueFrames);
    for (int i = 0; i < k; ++i) {
        const int slot = (r.queueRead + i) % kMaxQueuedFrames;
        const float wl = r.queue[2 * slot], wr = r.queue[2 * slot + 1];
        if (x >= 1.0f) {
            stereo[2 * i] = wl;
            stereo[2 * i + 1] = wr;
        } else {
            stereo[2 * i] = x * wl + (1.0f - x) * stereo[2 * i];
            stereo[2 * i + 1] = x * wr + (1.0f - x) * stereo[2 * i + 1];
        }
    }
    r.queueRead = (r.queueRead + k) % kMaxQueuedFrames;
    r.queueFrames -= k;
}

void SpatialAudioEngine::process(float* interleaved, int frames, int channels, int /*rate*/) {
    // Non-stereo streams, and a blend of 0 or less or NaN, pass through untouched; the rate
    // argument is ignored because init has already set the rate.
    if (channels != 2 || !ready_.load()) return;
    const float blend = blend_.load(std::memory_order_relaxed);
    if (!(blend > 0.0f)) return;
    processBlock(interleaved, frames);
}

SpatialAudioEngine& SpatialEngine() {
    // One shared engine, built on first use.
    static SpatialAudioEngine engine;
    return engine;
}

bool InitSpatialEngine(int sampleRate) {
    return SpatialEngine().init(sampleRate);
}

void SetSpatialMode(bool surround) {
    SpatialEngine().setMode(surround);
}

void ProcessSpatialBlock(float* stereo, int frames) {
    SpatialEngine().processBlock(stereo, frames);
}

}  // namespace corvellum
