/*
 * Time-stretches a TempoSource through SoundTouch, or plays it unaltered when tempo, pitch and
 * rate are all neutral. attach builds and configures the engine and sets the start position.
 * render, under the lock, first switches paths if the values changed, then either reads plain
 * frames or pulls frames from SoundTouch, calling feed to push source reads in until the input
 * ends and one flush is done. enterBypass and leaveBypass share recent_, replay_ and crossfade_ so
 * that a switch keeps the source position: input SoundTouch took but never gave out is replayed,
 * and the outgoing path's frames are blended over the incoming ones. position_ tracks the source
 * frame of the next output frame, and sourceRead_ tracks the frames actually read.
 */
#include "audio/soundtouch_processor.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/tempo_options.h"

namespace corvellum {
namespace {

// Frames per source read in feed; readBuffer_ holds this many frames for every channel.
constexpr int kReadFrames = 2048;
// SoundTouch's own channel limit in this version.
constexpr int kMaxChannels = 16;
// Length of each side of the "prevent click" dip.
constexpr double kFadeSeconds = 0.008;
// Input kept for the plain path to replay what SoundTouch took but never gave out; it holds
// far less than this.
constexpr double kRecentSeconds = 1.0;

// The ranges the tempo stream accepts; values beyond them are applied at the bound.
float ClampTempo(float percent) {
    // Tempo is a percent change, so 0 is neutral; the -95 bound keeps the factor built in
    // applyValues at 0.05 or more, and the 5000 bound caps it at 51.
    return std::clamp(AppliedValue(percent, 0.0f), -95.0f, 5000.0f);
}
float ClampPitch(float semitones) {
    // Pitch in semitones, bounded to five octaves either way.
    return std::clamp(AppliedValue(semitones, 0.0f), -60.0f, 60.0f);
}
float ClampRate(float factor) {
    // Rate is a factor, so 1 is neutral.
    return std::clamp(AppliedValue(factor, 1.0f), 0.05f, 50.0f);
}

}  // namespace

// The output stream owns the source: both are freed together.
SoundTouchProcessor::SoundTouchProcessor() : TempoProcessorBase(SourceOwner::kOutputStream) {}

SoundTouchProcessor::~SoundTouchProcessor() {
    release();
}

bool SoundTouchProcessor::attach(TempoSource source, float sampleRate,
                                 const SoundTouchOptions& options) {
    // The whole rebuild runs under the lock, and detach runs first, so a failed attach leaves no
    // engine and no source, and render then reports the end.
    std::lock_guard lock(lock_);
    detach();
    sampleRate_ = sampleRate;
    // A source with more channels than SoundTouch handles is refused before anything is built.
    if (!source.valid() || source.channels > kMaxChannels) return false;
    try {
        // Any exception while building or configuring drops the half-built engine and fails the
        // attach.
        touch_ = std::make_unique<soundtouch::SoundTouch>();
        touch_->setSampleRate(static_cast<unsigned>(source.sampleRate));
        touch_->setChannels(static_cast<unsigned>(source.channels));
        touch_->setSetting(SETTING_USE_AA_FILTER, options.antiAliasFilter ? 1 : 0);
        // SoundTouch wants a multiple of 4 within 8..128.
        touch_->setSetting(SETTING_AA_FILTER_LENGTH,
                           std::clamp(options.aaFilterLength, 8, 128) & ~3);
        touch_->setSetting(SETTING_USE_QUICKSEEK, options.quickAlgorithm ? 1 : 0);
        touch_->setSetting(SETTING_SEQUENCE_MS, std::clamp(options.sequenceMs, 0, 200));
        touch_->setSetting(SETTING_SEEKWINDOW_MS, std::clamp(options.seekWindowMs, 0, 100));
        touch_->setSetting(SETTING_OVERLAP_MS, std::clamp(options.overlapMs, 0, 50));
        readBuffer_.assign(static_cast<size_t>(kReadFrames) * source.channels, 0.0f);
    } catch (...) {
        touch_.reset();
        return false;
    }
    options_ = options;
    source_ = std::move(source);
    // Starts at the source's reported position if it has one, with negatives taken as 0, so
    // position_ and sourceRead_ are absolute source frames from here on.
    const std::int64_t start = source_.position ? std::max<std::int64_t>(0, source_.position()) : 0;
    sourceRead_ = start;
    position_ = static_cast<double>(start);
    // Fade length in frames, at least 1: at 44100 Hz, 0.008 s gives 352 frames.
    fadeFrames_ = std::max(1, static_cast<int>(source_.sampleRate * kFadeSeconds));
    applyValues();
    // Starts on the plain path when the values are already neutral, with no crossfade.
    bypass_ = neutralLocked();
    return true;
}

// Uses the SoundTouch part of the global tempo options.
bool SoundTouchProcessor::attachEngineSource(TempoSource source, float sampleRate) {
    return attach(std::move(source), sampleRate, GetTempoOptions().soundTouch);
}

void SoundTouchProcessor::detach() {
    // A null touch_ is what marks the processor inactive to the base class and to render.
    touch_.reset();
    source_ = TempoSource{};
    inputEnded_ = false;
    flushed_ = false;
    valuesChanged_ = false;
    sourceRead_ = 0;
    position_ = 0.0;
    outputCount_ = 0;
    fadeSeam_ = -1;
    bypass_ = false;
    recent_.clear();
    replay_.clear();
    replayAt_ = 0;
    crossfade_.clear();
    crossfadeAt_ = 0;
}

void SoundTouchProcessor::applyValues() {
    if (!touch_) return;
    // The percent becomes a factor: +25 gives 1.25 and -50 gives 0.5.
    touch_->setTempo(1.0 + ClampTempo(tempo_) / 100.0);
    touch_->setPitchSemiTones(static_cast<double>(ClampPitch(pitch_)));
    touch_->setRate(static_cast<double>(ClampRate(rate_)));
}

bool SoundTouchProcessor::neutralLocked() const {
    return ClampTempo(tempo_) == 0.0f && ClampPitch(pitch_) == 0.0f && ClampRate(rate_) == 1.0f;
}

void SoundTouchProcessor::seekedLocked(std::int64_t frame) {
    // The source has already jumped to frame, so SoundTouch's buffered input and output no longer
    // belong to the stream and are dropped.
    touch_->clear();
    sourceRead_ = frame;
    position_ = static_cast<double>(frame);
    inputEnded_ = false;
    flushed_ = false;
    // The engine fades the jump itself: no crossfade, nothing to replay.
    recent_.clear();
    replay_.clear();
    replayAt_ = 0;
    crossfade_.clear();
    crossfadeAt_ = 0;
    fadeSeam_ = -1;
    // A pending value change is left for render, which applies it and picks the path; otherwise
    // the path is chosen again here.
    if (!valuesChanged_) bypass_ = neutralLocked();
}

void SoundTouchProcessor::rememberInput(const float* frames, int count) {
    const int channels = source_.channels;
    recent_.insert(recent_.end(), frames, frames + static_cast<size_t>(count) * channels);
    // At 48000 Hz stereo, keep is 96000 samples: recent_ grows to 192000 before being cut back to
    // the newest 96000.
    const auto keep = static_cast<size_t>(source_.sampleRate * kRecentSeconds) * channels;
    // Trimmed in large steps so the copy is rare.
    if (recent_.size() > 2 * keep) {
        recent_.erase(recent_.begin(), recent_.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

// Serves replay_ first, then reads the source directly; position_ advances by the frames written,
// since on this path output and source frames match one to one.
int SoundTouchProcessor::readPlain(float* out, int frames) {
    const int channels = source_.channels;
    int written = 0;
    while (written < frames && replayAt_ < replay_.size()) {
        const auto n = std::min(static_cast<size_t>(frames - written),
                                (replay_.size() - replayAt_) / channels);
        std::copy_n(replay_.data() + replayAt_, n * channels,
                    out + static_cast<size_t>(written) * channels);
        replayAt_ += n * channels;
        written += static_cast<int>(n);
    }
    // Emptied once fully played, because render's end check needs replay_ empty.
    if (replayAt_ >= replay_.size()) {
        replay_.clear();
        replayAt_ = 0;
    }
    while (written < frames && !inputEnded_) {
        const int got =
            source_.read(out + static_cast<size_t>(written) * channels, frames - written);
        if (got == 0 && source_.waiting && source_.waiting()) break;  // buffering
        // A negative count, or zero with no buffering reported, is taken as the end of input.
        if (got <= 0) {
            inputEnded_ = true;
            break;
        }
        sourceRead_ += got;
        written += got;
    }
    position_ += written;
    return written;
}

void SoundTouchProcessor::blendCrossfade(float* out, int frames) {
    const int channels = source_.channels;
    const size_t total = crossfade_.size() / channels;
    for (int i = 0; i < frames && crossfadeAt_ < total; ++i, ++crossfadeAt_) {
        // The weight of the new path rises linearly from 1/(total+1) to total/(total+1): with 352
        // crossfade frames, the first output frame keeps 1/353 of the new path and 352/353 of the
        // old.
        const float w = static_cast<float>(crossfadeAt_ + 1) / static_cast<float>(total + 1);
        for (int c = 0; c < channels; ++c) {
            float& v = out[static_cast<size_t>(i) * channels + c];
            v = v * w + crossfade_[crossfadeAt_ * channels + c] * (1.0f - w);
        }
    }
    // Cleared once used up, so later calls leave the output alone.
    if (crossfadeAt_ >= total) {
        crossfade_.clear();
        crossfadeAt_ = 0;
    }
}

void SoundTouchProcessor::enterBypass() {
    const int channels = source_.channels;
    const double start = position_;
    // SoundTouch's next frames, with the old values, fade out over the plain source.
    crossfade_.assign(static_cast<size_t>(fadeFrames_) * channels, 0.0f);
    int got = 0;
    // Pulls up to fadeFrames_ frames, feeding SoundTouch when it has none; it stops short after
    // the flush or while a network source buffers, and the fade is then shorter.
    while (got < fadeFrames_) {
        const int n = static_cast<int>(
            touch_->receiveSamples(crossfade_.data() + static_cast<size_t>(got) * channels,
                                   static_cast<unsigned>(fadeFrames_ - got)));
        if (n > 0) {
            got += n;
            continue;
        }
        if (flushed_ || !feed()) break;
    }
    crossfade_.resize(static_cast<size_t>(got) * channels);
    crossfadeAt_ = 0;
    // The plain path starts where SoundTouch's output was: what it took beyond that plays
    // again from the kept input.
    const auto from = std::min(static_cast<std::int64_t>(std::llround(start)), sourceRead_);
    const std::int64_t kept = static_cast<std::int64_t>(recent_.size() / channels);
    // Frames from replayFrom up to sourceRead_ are still in recent_; if from is older than
    // everything kept, replayFrom is the oldest kept frame.
    std::int64_t replayFrom = std::max(from, sourceRead_ - kept);
    if (replayFrom > from && source_.seek && source_.seek(from)) {
        // More was taken than was kept (not expected): read it again from the source.
        sourceRead_ = replayFrom = from;
        inputEnded_ = false;
    }
    // E.g. with from at 10000, sourceRead_ at 12048 and 48000 frames kept, replayFrom is 10000 and
    // 2048 frames are replayed.
    replay_.assign(
        recent_.end() - static_cast<std::ptrdiff_t>((sourceRead_ - replayFrom) * channels),
        recent_.end());
    replayAt_ = 0;
    recent_.clear();
    // SoundTouch's remaining buffers are dropped; position_ now follows the plain path from
    // replayFrom.
    touch_->clear();
    flushed_ = false;
    fadeSeam_ = -1;
    position_ = static_cast<double>(replayFrom);
    bypass_ = true;
}

void SoundTouchProcessor::leaveBypass() {
    const int channels = source_.channels;
    const double start = position_;
    // The plain source's next frames fade out over SoundTouch's first, made from them.
    crossfade_.assign(static_cast<size_t>(fadeFrames_) * channels, 0.0f);
    // These plain frames are both the fade's old path and SoundTouch's first input, so both paths
    // start from the same source frame; readPlain advances position_, which is restored at the
    // end.
    const int got = readPlain(crossfade_.data(), fadeFrames_);
    crossfade_.resize(static_cast<size_t>(got) * channels);
    crossfadeAt_ = 0;
    touch_->clear();
    applyValues();
    if (got > 0) {
        touch_->putSamples(crossfade_.data(), static_cast<unsigned>(got));
        rememberInput(crossfade_.data(), got);
    }
    // Any replay left after the crossfade frames goes in right after them, keeping the input in
    // source order.
    if (replayAt_ < replay_.size()) {
        const int rest = static_cast<int>((replay_.size() - replayAt_) / channels);
        touch_->putSamples(replay_.data() + replayAt_, static_cast<unsigned>(rest));
        rememberInput(replay_.data() + replayAt_, rest);
    }
    replay_.clear();
    replayAt_ = 0;
    flushed_ = false;
    fadeSeam_ = -1;
    position_ = start;
    bypass_ = false;
}

bool SoundTouchProcessor::feed() {
    // After the end, the flush happens exactly once; later calls return true with nothing to do.
    if (inputEnded_) {
        if (!flushed_) {
            touch_->flush();
            flushed_ = true;
        }
        return true;
    }
    const int got = source_.read(readBuffer_.data(), kReadFrames);
    if (got == 0 && source_.waiting && source_.waiting()) return false;  // buffering, not the end
    // The input ends here, and the flush follows on the next call.
    if (got <= 0) {
        inputEnded_ = true;
        return true;
    }
    touch_->putSamples(readBuffer_.data(), static_cast<unsigned>(got));
    rememberInput(readBuffer_.data(), got);
    sourceRead_ += got;
    return true;
}

int SoundTouchProcessor::render(float* out, int frames) {
    std::lock_guard lock(lock_);
    // Returns the frame count, ORed with kTempoRenderEnd once all output is out; with no engine,
    // the end comes at once.
    if (!touch_) return kTempoRenderEnd;
    if (frames <= 0) return 0;
    const int channels = source_.channels;

    // A path switch happens only when a change crosses neutrality: e.g. tempo going from 10 to 0,
    // with pitch and rate neutral, enters bypass.
    if (valuesChanged_ && neutralLocked() != bypass_) {
        if (bypass_) {
            leaveBypass();
        } else {
            enterBypass();
            // Applied only after enterBypass has drained its crossfade with the old values.
            applyValues();
        }
        valuesChanged_ = false;
    }
    if (bypass_) {
        // Values have no effect on the plain path, so a change that stays neutral is dropped.
        valuesChanged_ = false;
        const int written = readPlain(out, frames);
        blendCrossfade(out, written);
        outputCount_ += written;
        // The end is reported only once input has ended and no replay remains; a short count
        // caused by buffering comes back without the flag.
        if (written < frames && inputEnded_ && replay_.empty()) return written | kTempoRenderEnd;
        return written;
    }
    if (valuesChanged_) {
        if (options_.preventClick) {
            // Have a full fade's worth produced with the old values, then dip to silence at the
            // point where the new values take over and come back up after it.
            while (static_cast<int>(touch_->numSamples()) < fadeFrames_ && !flushed_) {
                if (!feed()) break;
            }
            // The seam is the first output frame made with the new values: e.g. with outputCount_
            // at 1000 and 400 frames already made, the seam is frame 1400.
            fadeSeam_ = outputCount_ + touch_->numSamples();
        }
        applyValues();
        valuesChanged_ = false;
    }

    int written = 0;
    while (written < frames) {
        float* dest = out + static_cast<size_t>(written) * channels;
        const int got =
            static_cast<int>(touch_->receiveSamples(dest, static_cast<unsigned>(frames - written)));
        if (got > 0) {
            if (fadeSeam_ >= 0) {
                for (int i = 0; i < got; ++i) {
                    const std::int64_t distance = std::llabs(outputCount_ + i - fadeSeam_);
                    if (distance >= fadeFrames_) continue;
                    // The gain falls linearly to 0 at the seam and rises again after it: with 352
                    // fade frames, a frame 176 away gets 0.5.
                    const float gain = static_cast<float>(distance) / fadeFrames_;
                    for (int c = 0; c < channels; ++c) dest[i * channels + c] *= gain;
                }
                // The seam is dropped once the far side of the dip has been output.
                if (outputCount_ + got >= fadeSeam_ + fadeFrames_) fadeSeam_ = -1;
            }
            // The ratio is output over input duration.
            position_ += got / touch_->getInputOutputSampleRatio();
            outputCount_ += got;
            written += got;
            continue;
        }
        // After the flush, no output means SoundTouch is drained.
        if (flushed_) break;
        // A buffering network source: hand back what there is; the engine asks again later.
        if (!feed()) break;
    }
    blendCrossfade(out, written);
    // What came out never maps past what went in.
    position_ = std::min(position_, static_cast<double>(sourceRead_));
    // At the end, position_ is snapped to the last frame read.
    if (written < frames && flushed_ && touch_->numSamples() == 0) {
        position_ = static_cast<double>(sourceRead_);
        return written | kTempoRenderEnd;
    }
    return written;
}

}  // namespace corvellum
