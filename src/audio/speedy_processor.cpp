/*
 * Time-scales a source through a SpeedyStream (Sonic, with the optional nonlinear speech speed-up)
 * and hands the result to the output stream's procedure. attach() builds the stream and the read
 * and drain buffers. render() then serves frames, under the lock, from outputQueue_. When the
 * queue runs short, refill() reads up to kReadFrames from the source, writes them to the stream
 * and drains everything the stream has ready into the queue. Once the source gives nothing, the
 * stream is flushed and drained a last time, and render() fills the rest of each block with
 * silence and flags the end. A seek throws the stream away and builds a new one.
 */
#include "audio/speedy_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/tempo_options.h"

namespace corvellum {
namespace {
constexpr int kReadFrames = 2048;
constexpr int kDrainFrames = 4096;
}  // namespace

SpeedyProcessor::~SpeedyProcessor() {
    release();
}

// For example, tempo 50 at rate 1 gives (50 + 100) / 100 × 1 = 1.5, and tempo 500 at rate 2 gives
// 12, which is clamped to 6. A NaN result falls back to 1.
float SpeedyProcessor::SpeedFor(float tempo, float rate) {
    const float speed = (AppliedValue(tempo, 0.0f) + 100.0f) / 100.0f * AppliedValue(rate, 1.0f);
    return std::isnan(speed) ? 1.0f : std::clamp(speed, 0.1f, 6.0f);
}

void SpeedyProcessor::applySpeedyValues() {
    if (!sonic_) return;
    sonic_->setSpeed(SpeedFor(tempo_, rate_));
    // pitch_ is taken in semitones: 12 gives a factor of 2, and −12 gives 0.5.
    sonic_->setPitch(std::pow(2.0f, AppliedValue(pitch_, 0.0f) / 12.0f));
}

bool SpeedyProcessor::buildStream() {
    sonic_ = SpeedyStream::Create(static_cast<int>(sampleRate_), channels_);
    if (!sonic_) return false;
    // The result is not checked: if the analysis cannot be set up, the stream simply stays linear.
    if (nonlinear_) sonic_->enableNonlinear(1.0f);
    applySpeedyValues();
    return true;
}

bool SpeedyProcessor::attach(TempoSource source, float sampleRate, const SpeedyOptions& options) {
    std::lock_guard lock(lock_);
    // The old stream and source go first, so a failed attach leaves nothing active. nonlinear_
    // must be set before buildStream() reads it.
    resetLocked();
    sampleRate_ = sampleRate > 0.0f ? sampleRate : static_cast<float>(source.sampleRate);
    inputEnded_ = false;
    nonlinear_ = options.nonlinearSpeedup;
    if (!source.valid()) return false;
    channels_ = source.channels;
    if (!buildStream()) return false;
    // The source is kept only once a stream exists. On any failure source_ stays empty, so
    // attachedLocked() is false.
    source_ = std::move(source);
    readBuffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    drainBuffer_.assign(static_cast<size_t>(kDrainFrames) * channels_, 0.0f);
    return true;
}

bool SpeedyProcessor::attachEngineSource(TempoSource source, float sampleRate) {
    return attach(std::move(source), sampleRate, GetTempoOptions().speedy);
}

void SpeedyProcessor::resetLocked() {
    sonic_.reset();
    source_ = TempoSource{};
    outputQueue_.clear();
    inputEnded_ = false;
}

float SpeedyProcessor::streamSpeed() const {
    std::lock_guard lock(lock_);
    return sonic_ ? sonic_->speed() : 0.0f;
}

float SpeedyProcessor::streamPitch() const {
    std::lock_guard lock(lock_);
    return sonic_ ? sonic_->pitch() : 0.0f;
}

void SpeedyProcessor::seekedLocked(std::int64_t) {
    // A fresh stream, so nothing buffered before the seek is heard.
    sonic_.reset();
    // If the rebuild fails, sonic_ stays null, so render() reports the end at once while the
    // source remains attached.
    if (!buildStream()) {
        inputEnded_ = true;
        outputQueue_.clear();
        return;
    }
    outputQueue_.clear();
    inputEnded_ = false;
}

double SpeedyProcessor::heldSourceFramesLocked() const {
    if (!sonic_ || channels_ <= 0) return 0.0;
    // Output frames are converted back to source frames: 4410 queued stereo samples are 2205
    // frames, which at speed 2 is 4410 source frames.
    return static_cast<double>(outputQueue_.size() / channels_) * sonic_->speed();
}

void SpeedyProcessor::drain() {
    for (;;) {
        // This loops until the stream has nothing ready, so each write is followed by taking all
        // of its output.
        const int got = sonic_->read(drainBuffer_.data(), kDrainFrames);
        if (got <= 0) break;
        outputQueue_.append(drainBuffer_.data(), static_cast<size_t>(got) * channels_);
    }
}

bool SpeedyProcessor::refill() {
    if (inputEnded_ || !sonic_) return false;
    const int got = source_.read(readBuffer_.data(), kReadFrames);
    // A read of zero or less counts as the end. The flush releases the audio Sonic still holds,
    // and this one drain collects it.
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
    // refill() gives nothing once the input has ended; the rest of the block is silence.
    const size_t written = outputQueue_.fill(out, wanted, [this] { return refill(); });
    std::memset(out + written, 0, (wanted - written) * sizeof(float));
    // The end flag is added only after the last queued frame has gone out, so a final, partly
    // silent block still reports the full frame count.
    return (inputEnded_ && outputQueue_.empty()) ? (frames | kTempoRenderEnd) : frames;
}

}  // namespace corvellum
