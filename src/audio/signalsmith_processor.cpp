/*
 * Pulls interleaved frames from a TempoSource, splits them into per-channel buffers, and runs them
 * through SignalsmithStretch, asking for the output count that OutputFramesFor derives from tempo
 * and rate. Stretched frames are interleaved again and appended to outputQueue_, which render
 * drains, with refill as the callback that tops the queue up under render's lock. attach resets
 * everything, configures the stretcher from a preset, and primes it so that its latency is
 * consumed before the first served frame. After the source ends, refill feeds silence until the
 * output goes quiet or a bound runs out.
 */
#include "audio/signalsmith_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/tempo_engine_link.h"
#include "audio/tempo_options.h"

namespace corvellum {
namespace {
// Source frames read per refill; also the reference length used to turn tempo and rate into a
// frames ratio.
constexpr int kReadFrames = 1024;
}  // namespace

SignalsmithProcessor::~SignalsmithProcessor() {
    release();
}

SignalsmithConfig SignalsmithProcessor::ConfigFor(int preset, float sampleRate) {
    const int r = static_cast<int>(sampleRate);
    // Preset 1 at 48 kHz gives a 4800-sample block, a 1920-sample interval and split computation;
    // any other preset gives 5760 and 1440 without it.
    if (preset == 1) return {static_cast<int>(r * 0.10), static_cast<int>(r * 0.04), true};
    return {static_cast<int>(r * 0.12), static_cast<int>(r * 0.03), false};
}

float SignalsmithProcessor::TonalityLimitFor(int limitHz, float sampleRate) {
    // An 8000 Hz limit at 48 kHz gives 0.1667; a zero or negative limit, or a non-positive rate,
    // means no limit.
    return (limitHz > 0 && sampleRate > 0.0f) ? static_cast<float>(limitHz) / sampleRate : 0.0f;
}

int SignalsmithProcessor::OutputFramesFor(int inputFrames, float tempo, float rate) {
    // ratio is source frames per output frame. If tempo and rate resolve to 50 and 1, ratio is
    // 1.5, and 1024 inputs give 1024 / 1.5 + 0.5 = 683.17, so 683. NaN falls back to 1 before the
    // clamp, which bounds 1024 inputs to 102..10240 outputs.
    float ratio = (AppliedValue(tempo, 0.0f) + 100.0f) / 100.0f * AppliedValue(rate, 1.0f);
    if (std::isnan(ratio)) ratio = 1.0f;
    ratio = std::clamp(ratio, 0.1f, 10.0f);
    return std::max(1, static_cast<int>(inputFrames / ratio + 0.5f));
}

bool SignalsmithProcessor::attach(TempoSource source, float sampleRate,
                                  const SignalsmithOptions& options) {
    std::lock_guard lock(lock_);
    resetLocked();
    // Set before the validity check, so an invalid source still leaves sampleRate_ set; a
    // non-positive argument defers to the source's own rate.
    sampleRate_ = sampleRate > 0.0f ? sampleRate : static_cast<float>(source.sampleRate);
    if (!source.valid()) return false;
    channels_ = source.channels;
    source_ = std::move(source);

    const SignalsmithConfig config = ConfigFor(std::clamp(options.preset, 0, 1), sampleRate_);
    if (!stretcher_.configure(channels_, config.blockSamples, config.intervalSamples,
                              config.splitComputation, static_cast<int>(sampleRate_))) {
        // A failed configure leaves the processor detached and holding no source.
        source_ = TempoSource{};
        return false;
    }
    tonalityLimit_ = TonalityLimitFor(options.tonalityLimit, sampleRate_);
    stretcher_.setTransposeSemitones(pitch_, tonalityLimit_);
    stretcher_.reset();
    inputChannels_.assign(channels_, {});
    outputChannels_.assign(channels_, {});
    inputPointers_.assign(channels_, nullptr);
    outputPointers_.assign(channels_, nullptr);
    attached_ = true;

    // Prime: push the stretcher's latency through and drop what comes out, so the first frame
    // served is the first frame of the source.
    const int latency = stretcher_.inputLatency() + stretcher_.outputLatency();
    if (latency > 0) {
        readBuffer_.assign(static_cast<size_t>(latency) * channels_, 0.0f);
        const int got = source_.read(readBuffer_.data(), latency);
        if (got > 0) {
            for (int c = 0; c < channels_; ++c) {
                inputChannels_[c].resize(got);
                outputChannels_[c].resize(got);
                for (int i = 0; i < got; ++i) {
                    inputChannels_[c][i] = readBuffer_[static_cast<size_t>(i) * channels_ + c];
                }
                inputPointers_[c] = inputChannels_[c].data();
                outputPointers_[c] = outputChannels_[c].data();
            }
            // Output count equals input count, so the ratio stays 1 while priming; what comes out
            // stays in outputChannels_ and is never queued.
            stretcher_.process(inputPointers_.data(), got, outputPointers_.data(), got);
            fedSinceReset_ = got;
        }
        // A source shorter than the latency: drop the rest of the lead-in silence too.
        if (got < latency) {
            const int rest = latency - std::max(got, 0);
            for (int c = 0; c < channels_; ++c) {
                outputChannels_[c].resize(rest);
                outputPointers_[c] = outputChannels_[c].data();
            }
            // With zero input frames the stretcher feeds nothing and only hands out what it
            // already holds, draining the rest of the latency.
            stretcher_.process(inputPointers_.data(), 0, outputPointers_.data(), rest);
        }
    }
    // From here on, refill reads at most kReadFrames frames at a time into this buffer.
    readBuffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    return true;
}

bool SignalsmithProcessor::attachEngineSource(TempoSource source, float sampleRate) {
    return attach(std::move(source), sampleRate, GetTempoOptions().signalsmith);
}

void SignalsmithProcessor::resetLocked() {
    attached_ = false;
    fedSinceReset_ = 0;
    flushLeft_ = 0;
    source_ = TempoSource{};
    outputQueue_.clear();
    inputEnded_ = false;
    inputChannels_.clear();
    outputChannels_.clear();
    inputPointers_.clear();
    outputPointers_.clear();
}

// Only pitch is pushed to the stretcher; tempo and rate take effect at the next refill through
// OutputFramesFor.
void SignalsmithProcessor::valueChangedLocked(Value which) {
    if (which == Value::kPitch) stretcher_.setTransposeSemitones(pitch_, tonalityLimit_);
}

// Clearing inputEnded_ and the flush counters lets a seek after the end resume reading.
// fedSinceReset_ restarts so that heldSourceFramesLocked counts only input taken after the seek.
void SignalsmithProcessor::seekedLocked(std::int64_t) {
    stretcher_.reset();
    stretcher_.setTransposeSemitones(pitch_, tonalityLimit_);
    outputQueue_.clear();
    inputEnded_ = false;
    fedSinceReset_ = 0;
    flushLeft_ = 0;
}

double SignalsmithProcessor::heldSourceFramesLocked() const {
    if (!attached_ || channels_ <= 0) return 0.0;
    // speed turns output frames into source frames: 1024 over the output count for 1024 inputs,
    // e.g. 1024 / 683 ≈ 1.5. Queued frames and the output latency are scaled by it, while the
    // input latency is added unscaled.
    const double speed =
        static_cast<double>(kReadFrames) / OutputFramesFor(kReadFrames, tempo_, rate_);
    const double queued = static_cast<double>(outputQueue_.size() / channels_);
    // A stretcher reset by a seek holds only what it took since.
    return std::min(static_cast<double>(fedSinceReset_),
                    stretcher_.inputLatency() + (stretcher_.outputLatency() + queued) * speed);
}

bool SignalsmithProcessor::refill() {
    // Nothing more comes from a processor with no channels or from one whose flush is spent.
    if ((inputEnded_ && flushLeft_ <= 0) || channels_ == 0) return false;
    int n = inputEnded_ ? 0 : source_.read(readBuffer_.data(), kReadFrames);
    if (n <= 0) {
        if (!inputEnded_) {
            inputEnded_ = true;
            // What the stretcher still holds is pushed out with silence, until what comes out
            // is silent too, within a bound of a few latencies.
            const float ratio = std::max(1.0f, static_cast<float>(kReadFrames) /
                                                   OutputFramesFor(kReadFrames, tempo_, rate_));
            // The flush is counted in source frames: the total latency times the input-to-output
            // ratio, at least 1. With 6000 frames of latency at ratio 1, at least 6000 and at most
            // 24000 silent frames go in, and none if the stretcher was never fed.
            flushMinimum_ = static_cast<std::int64_t>(
                (stretcher_.inputLatency() + stretcher_.outputLatency()) * ratio);
            flushLeft_ = fedSinceReset_ > 0 ? 4 * flushMinimum_ : 0;
            std::fill(readBuffer_.begin(), readBuffer_.end(), 0.0f);
        }
        if (flushLeft_ <= 0) return false;
        n = static_cast<int>(std::min<std::int64_t>(kReadFrames, flushLeft_));
        flushLeft_ -= n;
        flushMinimum_ -= n;
    }
    // Flush silence counts as fed too, so heldSourceFramesLocked keeps counting it.
    fedSinceReset_ += n;
    const int m = OutputFramesFor(n, tempo_, rate_);
    for (int c = 0; c < channels_; ++c) {
        // Resized only when the counts change.
        if (static_cast<int>(inputChannels_[c].size()) != n) inputChannels_[c].resize(n);
        if (static_cast<int>(outputChannels_[c].size()) != m) outputChannels_[c].resize(m);
        for (int i = 0; i < n; ++i) {
            inputChannels_[c][i] = readBuffer_[static_cast<size_t>(i) * channels_ + c];
        }
        inputPointers_[c] = inputChannels_[c].data();
        outputPointers_[c] = outputChannels_[c].data();
    }
    stretcher_.process(inputPointers_.data(), n, outputPointers_.data(), m);
    interleaved_.resize(static_cast<size_t>(m) * channels_);
    for (int i = 0; i < m; ++i) {
        for (int c = 0; c < channels_; ++c) {
            interleaved_[static_cast<size_t>(i) * channels_ + c] = outputChannels_[c][i];
        }
    }
    // Once the minimum is spent, a chunk whose output peak is under 1e-4 is dropped rather than
    // queued, and the flush ends.
    if (inputEnded_ && flushMinimum_ <= 0) {
        float peak = 0.0f;
        for (float v : interleaved_) peak = std::max(peak, std::fabs(v));
        if (peak < 1e-4f) {
            flushLeft_ = 0;  // the rest is silence
            return false;
        }
    }
    outputQueue_.append(interleaved_.data(), interleaved_.size());
    return true;
}

int SignalsmithProcessor::render(float* out, int frames) {
    std::lock_guard lock(lock_);
    if (!attached_) return kTempoRenderEnd;
    if (frames <= 0) return 0;
    const size_t wanted = static_cast<size_t>(frames) * channels_;
    // refill is the callback fill uses to top up the queue; it returns false once nothing more can
    // come.
    const size_t written = outputQueue_.fill(out, wanted, [this] { return refill(); });
    // Only an empty result after the input has ended reports the end. A short result is padded
    // with silence and still counts as a full block of frames.
    if (written == 0 && inputEnded_) return kTempoRenderEnd;
    std::memset(out + written, 0, (wanted - written) * sizeof(float));
    return frames;
}

}  // namespace corvellum
