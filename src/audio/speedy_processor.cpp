#include "audio/speedy_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/tempo_engine_link.h"

namespace corvellum {
namespace {
constexpr int kReadFrames = 2048;
constexpr int kDrainFrames = 4096;
}  // namespace

SpeedyProcessor::~SpeedyProcessor() {
    release();
}

float SpeedyProcessor::SpeedFor(float tempo, float rate) {
    const float speed = (AppliedValue(tempo, 0.0f) + 100.0f) / 100.0f * AppliedValue(rate, 1.0f);
    return std::isnan(speed) ? 1.0f : std::clamp(speed, 0.1f, 6.0f);
}

void SpeedyProcessor::applySpeedyValues() {
    if (!sonic_) return;
    sonic_->setSpeed(SpeedFor(tempo_, rate_));
    sonic_->setPitch(std::pow(2.0f, AppliedValue(pitch_, 0.0f) / 12.0f));
}

bool SpeedyProcessor::buildStream() {
    sonic_ = SpeedyStream::Create(static_cast<int>(sampleRate_), channels_);
    if (!sonic_) return false;
    if (nonlinear_) sonic_->enableNonlinear(1.0f);
    applySpeedyValues();
    return true;
}

bool SpeedyProcessor::attach(TempoSource source, float sampleRate, const SpeedyOptions& options) {
    std::lock_guard lock(lock_);
    clearState();
    sampleRate_ = sampleRate > 0.0f ? sampleRate : static_cast<float>(source.sampleRate);
    inputEnded_ = false;
    nonlinear_ = options.nonlinearSpeedup;
    if (!source.valid()) return false;
    channels_ = source.channels;
    if (!buildStream()) return false;
    source_ = std::move(source);
    readBuffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    drainBuffer_.assign(static_cast<size_t>(kDrainFrames) * channels_, 0.0f);
    return true;
}

std::uint32_t SpeedyProcessor::create(std::uint32_t source, float sampleRate) {
    release();
    if (!attach(EngineTempoSource(source), sampleRate, GetTempoOptions().speedy)) return 0;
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

void SpeedyProcessor::clearState() {
    sonic_.reset();
    source_ = TempoSource{};
    outputQueue_.clear();
    inputEnded_ = false;
}

void SpeedyProcessor::release() {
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

void SpeedyProcessor::setTempo(float percent) {
    std::lock_guard lock(lock_);
    tempo_ = percent;
    applySpeedyValues();
}

void SpeedyProcessor::setPitch(float semitones) {
    std::lock_guard lock(lock_);
    pitch_ = semitones;
    applySpeedyValues();
}

void SpeedyProcessor::setRate(float factor) {
    std::lock_guard lock(lock_);
    rate_ = factor;
    applySpeedyValues();
}

float SpeedyProcessor::tempo() const {
    std::lock_guard lock(lock_);
    return tempo_;
}

float SpeedyProcessor::pitch() const {
    std::lock_guard lock(lock_);
    return pitch_;
}

float SpeedyProcessor::rate() const {
    std::lock_guard lock(lock_);
    return rate_;
}

float SpeedyProcessor::streamSpeed() const {
    std::lock_guard lock(lock_);
    return sonic_ ? sonic_->speed() : 0.0f;
}

float SpeedyProcessor::streamPitch() const {
    std::lock_guard lock(lock_);
    return sonic_ ? sonic_->pitch() : 0.0f;
}

bool SpeedyProcessor::isActive() const {
    std::lock_guard lock(lock_);
    return sonic_ != nullptr;
}

std::uint32_t SpeedyProcessor::sourceHandle() const {
    std::lock_guard lock(lock_);
    return sourceHandle_;
}

double SpeedyProcessor::lengthSeconds() const {
    std::lock_guard lock(lock_);
    if (!source_.valid() || !source_.length) return 0.0;
    const std::int64_t frames = source_.length();
    return frames < 0 ? 0.0 : static_cast<double>(frames) / source_.sampleRate;
}

double SpeedyProcessor::positionSeconds() const {
    std::lock_guard lock(lock_);
    if (!source_.valid() || !source_.position) return 0.0;
    const std::int64_t frames = source_.position();
    return frames < 0 ? 0.0 : static_cast<double>(frames) / source_.sampleRate;
}

void SpeedyProcessor::seek(double seconds) {
    std::lock_guard lock(lock_);
    if (!source_.valid() || !sonic_ || !source_.seek || !std::isfinite(seconds)) return;
    const auto frame =
        static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * source_.sampleRate));
    // A position the source refuses (past the end) leaves playback where it was.
    if (!source_.seek(frame)) return;
    // A fresh stream, so nothing buffered before the seek is heard.
    sonic_.reset();
    if (!buildStream()) {
        inputEnded_ = true;
        outputQueue_.clear();
        return;
    }
    outputQueue_.clear();
    inputEnded_ = false;
}

void SpeedyProcessor::drain() {
    for (;;) {
        const int got = sonic_->read(drainBuffer_.data(), kDrainFrames);
        if (got <= 0) break;
        outputQueue_.append(drainBuffer_.data(), static_cast<size_t>(got) * channels_);
    }
}

bool SpeedyProcessor::refill() {
    if (inputEnded_ || !sonic_) return false;
    const int got = source_.read(readBuffer_.data(), kReadFrames);
    if (got <= 0) {
        inputEnded_ = true;
        sonic_->flush();
        drain();
        return false;
    }
    sonic_->write(readBuffer_.data(), got);
    drain();
    return true;
}

int SpeedyProcessor::render(float* out, int frames) {
    std::lock_guard lock(lock_);
    if (!sonic_) return kTempoRenderEnd;
    if (frames <= 0) return 0;
    const size_t wanted = static_cast<size_t>(frames) * channels_;
    size_t written = 0;
    while (written < wanted) {
        if (!outputQueue_.empty()) {
            written += outputQueue_.take(out + written, wanted - written);
            continue;
        }
        if (inputEnded_ || (!refill() && outputQueue_.empty())) {
            std::memset(out + written, 0, (wanted - written) * sizeof(float));
            written = wanted;
        }
    }
    return (inputEnded_ && outputQueue_.empty()) ? (frames | kTempoRenderEnd) : frames;
}

}  // namespace corvellum
