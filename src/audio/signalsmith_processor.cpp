#include "audio/signalsmith_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/tempo_engine_link.h"

namespace corvellum {
namespace {
constexpr int kReadFrames = 1024;
}  // namespace

SignalsmithProcessor::~SignalsmithProcessor() {
    release();
}

SignalsmithConfig SignalsmithProcessor::ConfigFor(int preset, float sampleRate) {
    const int r = static_cast<int>(sampleRate);
    if (preset == 1) return {static_cast<int>(r * 0.10), static_cast<int>(r * 0.04), true};
    return {static_cast<int>(r * 0.12), static_cast<int>(r * 0.03), false};
}

float SignalsmithProcessor::TonalityLimitFor(int limitHz, float sampleRate) {
    return (limitHz > 0 && sampleRate > 0.0f) ? static_cast<float>(limitHz) / sampleRate : 0.0f;
}

int SignalsmithProcessor::OutputFramesFor(int inputFrames, float tempo, float rate) {
    float ratio = (AppliedValue(tempo, 0.0f) + 100.0f) / 100.0f * AppliedValue(rate, 1.0f);
    if (std::isnan(ratio)) ratio = 1.0f;
    ratio = std::clamp(ratio, 0.1f, 10.0f);
    return std::max(1, static_cast<int>(inputFrames / ratio + 0.5f));
}

bool SignalsmithProcessor::attach(TempoSource source, float sampleRate,
                                  const SignalsmithOptions& options) {
    std::lock_guard lock(lock_);
    clearState();
    sampleRate_ = sampleRate > 0.0f ? sampleRate : static_cast<float>(source.sampleRate);
    if (!source.valid()) return false;
    channels_ = source.channels;
    source_ = std::move(source);

    const SignalsmithConfig config = ConfigFor(std::clamp(options.preset, 0, 1), sampleRate_);
    if (!stretcher_.configure(channels_, config.blockSamples, config.intervalSamples,
                              config.splitComputation, static_cast<int>(sampleRate_))) {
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
            stretcher_.process(inputPointers_.data(), 0, outputPointers_.data(), rest);
        }
    }
    readBuffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    return true;
}

std::uint32_t SignalsmithProcessor::create(std::uint32_t source, float sampleRate) {
    release();
    if (!attach(EngineTempoSource(source), sampleRate, GetTempoOptions().signalsmith)) return 0;
    int rate = 0, channels = 0;
    {
        std::lock_guard lock(lock_);
        rate = static_cast<int>(sampleRate_);
        channels = channels_;
    }
    const std::uint32_t output = CreateTempoOutputStream(
        rate, channels, [this](float* out, int frames) { return render(out, frames); });
    std::lock_guard lock(lock_);
    if (output == 0) {
        clearState();
        return 0;
    }
    sourceHandle_ = source;
    outputHandle_ = output;
    return output;
}

void SignalsmithProcessor::clearState() {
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

void SignalsmithProcessor::release() {
    std::uint32_t output = 0;
    {
        std::lock_guard lock(lock_);
        output = outputHandle_;
        outputHandle_ = 0;
    }
    // Outside the lock: the engine may be inside render() and finishes it before freeing.
    FreeTempoOutputStream(output);
    std::lock_guard lock(lock_);
    clearState();
    sourceHandle_ = 0;
}

void SignalsmithProcessor::setTempo(float percent) {
    std::lock_guard lock(lock_);
    tempo_ = percent;
}

void SignalsmithProcessor::setRate(float factor) {
    std::lock_guard lock(lock_);
    rate_ = factor;
}

void SignalsmithProcessor::setPitch(float semitones) {
    std::lock_guard lock(lock_);
    pitch_ = semitones;
    stretcher_.setTransposeSemitones(pitch_, tonalityLimit_);
}

float SignalsmithProcessor::tempo() const {
    std::lock_guard lock(lock_);
    return tempo_;
}

float SignalsmithProcessor::pitch() const {
    std::lock_guard lock(lock_);
    return pitch_;
}

float SignalsmithProcessor::rate() const {
    std::lock_guard lock(lock_);
    return rate_;
}

bool SignalsmithProcessor::isActive() const {
    std::lock_guard lock(lock_);
    return attached_;
}

std::uint32_t SignalsmithProcessor::sourceHandle() const {
    std::lock_guard lock(lock_);
    return sourceHandle_;
}

double SignalsmithProcessor::lengthSeconds() const {
    std::lock_guard lock(lock_);
    if (!attached_ || !source_.length) return 0.0;
    const std::int64_t frames = source_.length();
    return frames < 0 ? 0.0 : static_cast<double>(frames) / source_.sampleRate;
}

double SignalsmithProcessor::positionSeconds() const {
    std::lock_guard lock(lock_);
    if (!attached_ || !source_.position) return 0.0;
    const std::int64_t frames = source_.position();
    return frames < 0 ? 0.0 : static_cast<double>(frames) / source_.sampleRate;
}

void SignalsmithProcessor::seek(double seconds) {
    std::lock_guard lock(lock_);
    if (!attached_ || !source_.seek || !std::isfinite(seconds)) return;
    const auto frame =
        static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * source_.sampleRate));
    // A position the source refuses (past the end) leaves playback where it was.
    if (!source_.seek(frame)) return;
    stretcher_.reset();
    stretcher_.setTransposeSemitones(pitch_, tonalityLimit_);
    outputQueue_.clear();
    inputEnded_ = false;
    fedSinceReset_ = 0;
    flushLeft_ = 0;
}

bool SignalsmithProcessor::refill() {
    if ((inputEnded_ && flushLeft_ <= 0) || channels_ == 0) return false;
    int n = inputEnded_ ? 0 : source_.read(readBuffer_.data(), kReadFrames);
    if (n <= 0) {
        if (!inputEnded_) {
            inputEnded_ = true;
            // What the stretcher still holds is pushed out with silence, until what comes out
            // is silent too, within a bound of a few latencies.
            const float ratio = std::max(1.0f, static_cast<float>(kReadFrames) /
                                                   OutputFramesFor(kReadFrames, tempo_, rate_));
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
    size_t written = 0;
    while (written < wanted) {
        if (!outputQueue_.empty()) {
            written += outputQueue_.take(out + written, wanted - written);
            continue;
        }
        if (!refill() && outputQueue_.empty()) break;
    }
    if (written == 0 && inputEnded_) return kTempoRenderEnd;
    std::memset(out + written, 0, (wanted - written) * sizeof(float));
    return frames;
}

}  // namespace corvellum
