#include "audio/soundtouch_processor.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/tempo_options.h"

namespace corvellum {
namespace {

constexpr int kReadFrames = 2048;
// SoundTouch's own channel limit in this version.
constexpr int kMaxChannels = 16;
// Length of each side of the "prevent click" dip.
constexpr double kFadeSeconds = 0.008;

// The ranges the tempo stream accepts; values beyond them are applied at the bound.
float ClampTempo(float percent) {
    return std::clamp(AppliedValue(percent, 0.0f), -95.0f, 5000.0f);
}
float ClampPitch(float semitones) {
    return std::clamp(AppliedValue(semitones, 0.0f), -60.0f, 60.0f);
}
float ClampRate(float factor) {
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
    std::lock_guard lock(lock_);
    detach();
    sampleRate_ = sampleRate;
    if (!source.valid() || source.channels > kMaxChannels) return false;
    try {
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
    const std::int64_t start = source_.position ? std::max<std::int64_t>(0, source_.position()) : 0;
    sourceRead_ = start;
    position_ = static_cast<double>(start);
    fadeFrames_ = std::max(1, static_cast<int>(source_.sampleRate * kFadeSeconds));
    applyValues();
    return true;
}

bool SoundTouchProcessor::attachEngineSource(TempoSource source, float sampleRate) {
    return attach(std::move(source), sampleRate, GetTempoOptions().soundTouch);
}

void SoundTouchProcessor::detach() {
    touch_.reset();
    source_ = TempoSource{};
    inputEnded_ = false;
    flushed_ = false;
    valuesChanged_ = false;
    sourceRead_ = 0;
    position_ = 0.0;
    outputCount_ = 0;
    fadeSeam_ = -1;
}

void SoundTouchProcessor::applyValues() {
    if (!touch_) return;
    touch_->setTempo(1.0 + ClampTempo(tempo_) / 100.0);
    touch_->setPitchSemiTones(static_cast<double>(ClampPitch(pitch_)));
    touch_->setRate(static_cast<double>(ClampRate(rate_)));
}

void SoundTouchProcessor::seekedLocked(std::int64_t frame) {
    touch_->clear();
    sourceRead_ = frame;
    position_ = static_cast<double>(frame);
    inputEnded_ = false;
    flushed_ = false;
}

bool SoundTouchProcessor::feed() {
    if (inputEnded_) {
        if (!flushed_) {
            touch_->flush();
            flushed_ = true;
        }
        return true;
    }
    const int got = source_.read(readBuffer_.data(), kReadFrames);
    if (got == 0 && source_.waiting && source_.waiting()) return false;  // buffering, not the end
    if (got <= 0) {
        inputEnded_ = true;
        return true;
    }
    touch_->putSamples(readBuffer_.data(), static_cast<unsigned>(got));
    sourceRead_ += got;
    return true;
}

int SoundTouchProcessor::render(float* out, int frames) {
    std::lock_guard lock(lock_);
    if (!touch_) return kTempoRenderEnd;
    if (frames <= 0) return 0;
    const int channels = source_.channels;

    if (valuesChanged_) {
        if (options_.preventClick) {
            // Have a full fade's worth produced with the old values, then dip to silence at the
            // point where the new values take over and come back up after it.
            while (static_cast<int>(touch_->numSamples()) < fadeFrames_ && !flushed_) {
                if (!feed()) break;
            }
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
                    const float gain = static_cast<float>(distance) / fadeFrames_;
                    for (int c = 0; c < channels; ++c) dest[i * channels + c] *= gain;
                }
                if (outputCount_ + got >= fadeSeam_ + fadeFrames_) fadeSeam_ = -1;
            }
            // The ratio is output over input duration.
            position_ += got / touch_->getInputOutputSampleRatio();
            outputCount_ += got;
            written += got;
            continue;
        }
        if (flushed_) break;
        // A buffering network source: hand back what there is; the engine asks again later.
        if (!feed()) break;
    }
    // What came out never maps past what went in.
    position_ = std::min(position_, static_cast<double>(sourceRead_));
    if (written < frames && flushed_ && touch_->numSamples() == 0) {
        position_ = static_cast<double>(sourceRead_);
        return written | kTempoRenderEnd;
    }
    return written;
}

}  // namespace corvellum
