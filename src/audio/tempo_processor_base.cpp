/*
 * Implements the shared life of a tempo processor. create attaches the kind's stretcher to an
 * engine source and opens an output stream whose render goes through renderMarked, and release
 * tears both down. After each render, renderMarked counts the output frames and records a mark
 * that pairs that count with the source frame of the next output frame. positionSeconds maps the
 * frame being heard back to source time through these marks. Values, getters and seek run under
 * lock_, while engine calls that may wait on a render run outside it.
 */
#include "audio/tempo_processor_base.h"

#include <algorithm>
#include <cmath>

#include "audio/tempo_engine_link.h"

namespace corvellum {

std::uint32_t TempoProcessorBase::create(std::uint32_t source, float sampleRate) {
    // A previous stream and source are freed first, so one object holds at most one stream.
    release();
    if (!attachEngineSource(EngineTempoSource(source), sampleRate)) return 0;
    OutputFormat format;
    {
        std::lock_guard lock(lock_);
        format = outputFormatLocked();
    }
    {
        std::lock_guard lock(lock_);
        // The first mark pins output frame outputTotal_ (0 after release) to where the source
        // stands, so position reads correctly before any render.
        restartMarksLocked(nextOutputSourceFrameLocked());
    }
    // Created without lock_ held: the stream plays at once, and its render takes lock_.
    const std::uint32_t output = CreateTempoOutputStream(
        format.sampleRate, format.channels,
        [this](float* out, int frames) { return renderMarked(out, frames); });
    std::lock_guard lock(lock_);
    if (output == 0) {
        // On failure the stretcher and source attached above are dropped, and no handle is kept.
        resetLocked();
        return 0;
    }
    sourceHandle_ = source;
    outputHandle_ = output;
    return output;
}

std::uint32_t TempoProcessorBase::createContinuation(std::uint32_t playing, std::uint32_t source,
                                                     float sampleRate) {
    release();
    if (playing == 0 || !attachEngineSource(EngineTempoSource(source), sampleRate)) return 0;
    OutputFormat format;
    {
        std::lock_guard lock(lock_);
        format = outputFormatLocked();
    }
    // The continuation renders through render, not renderMarked, so it adds no marks; with marks_
    // emptied by release, position falls back to nextOutputSourceFrameLocked.
    const bool queued =
        QueueTempoContinuation(playing, format.sampleRate, format.channels,
                               [this](float* out, int frames) { return render(out, frames); });
    std::lock_guard lock(lock_);
    if (!queued) {
        resetLocked();
        return 0;
    }
    sourceHandle_ = source;
    outputHandle_ = playing;
    return playing;
}

void TempoProcessorBase::releaseKeepingOutput() {
    {
        std::lock_guard lock(lock_);
        // With the handle zeroed, release passes 0 to FreeTempoOutputStream, and the stream lives
        // on behind the continuation.
        outputHandle_ = 0;
    }
    release();
}

void TempoProcessorBase::release() {
    const bool freeSource = owner_ == SourceOwner::kOutputStream;
    std::uint32_t output = 0, source = 0;
    {
        std::lock_guard lock(lock_);
        output = outputHandle_;
        outputHandle_ = 0;
        if (freeSource) {
            source = sourceHandle_;
            sourceHandle_ = 0;
        }
    }
    // Outside the lock: the engine may be inside render() and finishes it before freeing.
    FreeTempoOutputStream(output);
    // A source that belongs to the output stream goes with it, after it.
    if (freeSource) FreeEngineSource(source);
    std::lock_guard lock(lock_);
    resetLocked();
    sourceHandle_ = 0;
    marks_.clear();
    outputTotal_ = 0;
}

namespace {
// Renders come every device period or so; this many cover far more than the longest buffer.
constexpr std::size_t kMaxMarks = 4096;
}  // namespace

int TempoProcessorBase::renderMarked(float* out, int frames) {
    const int result = render(out, frames);
    std::lock_guard lock(lock_);
    // The end flag is masked off so only the frame count is added: a result of kTempoRenderEnd |
    // 300 adds 300.
    outputTotal_ += result & ~kTempoRenderEnd;
    // Marks beyond kMaxMarks are dropped from the front, so the map covers only recent output.
    marks_.push_back(Mark{outputTotal_, nextOutputSourceFrameLocked()});
    while (marks_.size() > kMaxMarks) marks_.pop_front();
    return result;
}

void TempoProcessorBase::restartMarksLocked(double sourceFrame) {
    marks_.clear();
    marks_.push_back(Mark{outputTotal_, sourceFrame});
}

double TempoProcessorBase::nextOutputSourceFrameLocked() const {
    if (!source_.position) return 0.0;
    const std::int64_t read = source_.position();
    if (read < 0) return 0.0;
    // Example: 48000 frames read with 2048 held gives 45952; the clamp keeps the result at 0 when
    // the estimate exceeds what was read.
    return std::max(0.0, static_cast<double>(read) - heldSourceFramesLocked());
}

double TempoProcessorBase::sourceFrameOfOutputLocked(double outputFrame) const {
    if (marks_.empty()) return nextOutputSourceFrameLocked();
    // Output at or before the first mark, as right after a seek, maps to that mark's source frame.
    if (outputFrame <= static_cast<double>(marks_.front().output)) return marks_.front().source;
    // Between two marks the stretcher ran at one speed: interpolate.
    for (std::size_t i = 1; i < marks_.size(); ++i) {
        const Mark& a = marks_[i - 1];
        const Mark& b = marks_[i];
        if (outputFrame > static_cast<double>(b.output)) continue;
        const double span = static_cast<double>(b.output - a.output);
        // Equal output counts come from a render that gave no frames; output beyond the last mark
        // takes the last mark's source frame.
        if (span <= 0.0) return b.source;
        // Example: marks (1000, 44100) and (1512, 45124) map output 1256 to 44100 + 1024 × 256 /
        // 512 = 44612.
        return a.source + (b.source - a.source) * (outputFrame - a.output) / span;
    }
    return marks_.back().source;
}

double TempoProcessorBase::sourceFrameOfOutput(double outputFrame) const {
    std::lock_guard lock(lock_);
    return sourceFrameOfOutputLocked(outputFrame);
}

void TempoProcessorBase::setValue(float& stored, float value, Value which) {
    std::lock_guard lock(lock_);
    stored = value;
    valueChangedLocked(which);
}

void TempoProcessorBase::setTempo(float percent) {
    setValue(tempo_, percent, Value::kTempo);
}

void TempoProcessorBase::setPitch(float semitones) {
    setValue(pitch_, semitones, Value::kPitch);
}

void TempoProcessorBase::setRate(float factor) {
    setValue(rate_, factor, Value::kRate);
}

float TempoProcessorBase::tempo() const {
    std::lock_guard lock(lock_);
    return tempo_;
}

float TempoProcessorBase::pitch() const {
    std::lock_guard lock(lock_);
    return pitch_;
}

float TempoProcessorBase::rate() const {
    std::lock_guard lock(lock_);
    return rate_;
}

bool TempoProcessorBase::isActive() const {
    std::lock_guard lock(lock_);
    return activeLocked();
}

std::uint32_t TempoProcessorBase::sourceHandle() const {
    std::lock_guard lock(lock_);
    return sourceHandle_;
}

double TempoProcessorBase::lengthSeconds() const {
    std::lock_guard lock(lock_);
    if (!attachedLocked() || !source_.length) return 0.0;
    const std::int64_t frames = source_.length();
    // A length of -1 (unknown) gives 0; 441000 frames at 44100 Hz give 10 seconds.
    return frames < 0 ? 0.0 : static_cast<double>(frames) / source_.sampleRate;
}

double TempoProcessorBase::positionSeconds() const {
    std::uint32_t output = 0;
    {
        std::lock_guard lock(lock_);
        if (!attachedLocked()) return 0.0;
        output = outputHandle_;
    }
    // Asked outside the lock: the engine holds the stream while it renders, which takes it.
    const std::int64_t unheard = UnheardOutputFrames(output);
    std::lock_guard lock(lock_);
    // Checked again because a release or create may have run while the lock was free; a changed
    // handle uses the estimate without marks.
    if (!attachedLocked() || source_.sampleRate <= 0) return 0.0;
    const double frame =
        (output != 0 && output == outputHandle_)
            ? sourceFrameOfOutputLocked(static_cast<double>(outputTotal_ - unheard))
            : nextOutputSourceFrameLocked();
    return std::max(0.0, frame) / source_.sampleRate;
}

void TempoProcessorBase::seek(double seconds) {
    std::lock_guard lock(lock_);
    if (!attachedLocked() || !activeLocked() || !source_.seek || !std::isfinite(seconds)) return;
    const auto frame =
        static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * source_.sampleRate));
    // A position the source refuses (past the end) leaves playback where it was.
    if (!source_.seek(frame)) return;
    seekedLocked(frame);
    // Restarting the marks at the target makes position report it at once, even while earlier
    // output is still unheard.
    restartMarksLocked(static_cast<double>(frame));
}

}  // namespace corvellum
