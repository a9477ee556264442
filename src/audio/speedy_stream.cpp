#include "audio/speedy_stream.h"

#include <samplerate.h>
#include <sonic.h>

#include <algorithm>
#include <cmath>

#include "audio/tempo_processor.h"

namespace corvellum {
namespace {

constexpr float kMinFactor = 0.05f;
constexpr float kMaxFactor = 20.0f;
// Sonic works on pitch periods down to this frequency and holds two of the longest periods
// before it processes anything: a speed set now applies to audio written that long ago.
constexpr int kSonicMinPitchHz = 65;
// Hops either side of a hop whose multipliers cap it, so onsets keep their lead-in.
constexpr int kGuardHops = 2;

}  // namespace

std::unique_ptr<SpeedyStream> SpeedyStream::Create(int sampleRate, int channels) {
    if (sampleRate <= 0 || channels <= 0) return nullptr;
    std::unique_ptr<SpeedyStream> stream(new (std::nothrow) SpeedyStream());
    if (!stream) return nullptr;
    stream->sonic_ = sonicCreateStream(sampleRate, channels);
    if (!stream->sonic_) return nullptr;
    stream->channels_ = channels;
    return stream;
}

SpeedyStream::~SpeedyStream() {
    if (sonic_) sonicDestroyStream(sonic_);
    if (resampler_) src_delete(resampler_);
}

bool SpeedyStream::enableNonlinear(float factor) {
    const int rate = sonicGetSampleRate(sonic_);
    if (factor <= 0.0f || !analyzer_.init(rate)) {
        nonlinearFactor_ = 0.0f;
        return false;
    }
    nonlinearFactor_ = std::min(factor, 1.0f);
    const int hop = analyzer_.hopFrames();
    pending_.clear();
    pending_.reserve(static_cast<size_t>(hop) * channels_);
    mono_.assign(hop, 0.0f);
    multipliers_.clear();
    lagHops_ = std::max(0, static_cast<int>(std::lround(2.0 * rate / kSonicMinPitchHz / hop)));
    smoothed_ = 1.0f;
    credit_ = 0.0;
    maxCredit_ = 0.5 * rate;
    return true;
}

void SpeedyStream::setSonicSpeed(float speed) {
    sonicSetSpeed(sonic_,
                  std::clamp(speed / pitch_, kMinFactor / kMaxFactor, kMaxFactor * kMaxFactor));
}

void SpeedyStream::setSpeed(float speed) {
    speed_ = std::clamp(AppliedValue(speed, 1.0f), kMinFactor, kMaxFactor);
    if (!nonlinear()) setSonicSpeed(speed_);
}

void SpeedyStream::setPitch(float pitch) {
    pitch_ = std::clamp(AppliedValue(pitch, 1.0f), kMinFactor, kMaxFactor);
    if (pitch_ != 1.0f && !resampler_) {
        int error = 0;
        resampler_ = src_new(SRC_SINC_FASTEST, channels_, &error);
        // Without a resampler the pitch stays; speed still works.
        if (!resampler_) pitch_ = 1.0f;
    }
    if (!nonlinear()) setSonicSpeed(speed_);
}

float SpeedyStream::nonlinearSpeed(float multiplier) const {
    // The speed-up only departs from the nominal speed when speeding up: at normal speed and
    // below, audio passes at the nominal speed; from twice the speed on it applies in full.
    const float depth = std::clamp(speed_ - 1.0f, 0.0f, 1.0f) * nonlinearFactor_;
    return std::clamp(speed_ * (1.0f + (multiplier - 1.0f) * depth), kMinFactor, kMaxFactor);
}

void SpeedyStream::writeHop(const float* interleaved, int frames, float multiplier) {
    multipliers_.push_back(multiplier);
    const size_t window = static_cast<size_t>(lagHops_ + kGuardHops + 1);
    while (multipliers_.size() > window + kGuardHops) multipliers_.pop_front();
    // The hop Sonic is about to process lies lagHops_ back; take the slowest of it and its
    // neighbours so the speed-up never runs into an onset.
    float target = 1.0f;
    if (multipliers_.size() > static_cast<size_t>(lagHops_)) {
        const int centre = static_cast<int>(multipliers_.size()) - 1 - lagHops_;
        target = SpeedyAnalyzer::kMaxMultiplier;  // the smallest of the neighbours below
        for (int i = std::max(0, centre - kGuardHops);
             i <= std::min<int>(multipliers_.size() - 1, centre + kGuardHops); ++i) {
            target = std::min(target, multipliers_[i]);
        }
    }
    // Slow down at once, speed up gradually, so changes of pace do not jump.
    smoothed_ = target < smoothed_ ? target : smoothed_ + (target - smoothed_) * 0.3f;
    float local = nonlinearSpeed(smoothed_);
    // Output time gained against the nominal speed pays for slowing onsets down; without
    // savings banked they go at the nominal speed, so the whole is never longer than linear.
    const double nominalTime = frames / static_cast<double>(speed_);
    double localTime = frames / static_cast<double>(local);
    if (localTime > nominalTime + credit_) {
        localTime = nominalTime + credit_;
        local = static_cast<float>(frames / localTime);
    }
    // Only half of a saving is banked: Sonic applies a speed a little after the hop it was
    // chosen for, so the books keep a margin.
    const double saved = nominalTime - localTime;
    credit_ = std::min(credit_ + (saved > 0.0 ? 0.5 * saved : saved), maxCredit_);
    setSonicSpeed(local);
    sonicWriteFloatToStream(sonic_, const_cast<float*>(interleaved), frames);
}

bool SpeedyStream::write(const float* interleaved, int frames) {
    if (frames <= 0) return true;
    if (!nonlinear()) {
        return sonicWriteFloatToStream(sonic_, const_cast<float*>(interleaved), frames) != 0;
    }
    const int hop = analyzer_.hopFrames();
    const size_t hopSamples = static_cast<size_t>(hop) * channels_;
    const float* in = interleaved;
    const float* end = interleaved + static_cast<size_t>(frames) * channels_;
    while (in < end) {
        const size_t take = std::min<size_t>(hopSamples - pending_.size(), end - in);
        pending_.insert(pending_.end(), in, in + take);
        in += take;
        if (pending_.size() < hopSamples) break;
        for (int i = 0; i < hop; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels_; ++c) sum += pending_[i * channels_ + c];
            mono_[i] = sum / channels_;
        }
        writeHop(pending_.data(), hop, analyzer_.analyse(mono_.data()));
        pending_.clear();
    }
    return true;
}

int SpeedyStream::read(float* interleaved, int maxFrames) {
    if (maxFrames <= 0) return 0;
    // Once a pitch shift has started, everything goes through the resampler so that what it
    // still holds comes out in order.
    if (!resampler_) return sonicReadFloatFromStream(sonic_, interleaved, maxFrames);
    return readShifted(interleaved, maxFrames);
}

int SpeedyStream::readShifted(float* interleaved, int maxFrames) {
    const size_t have = shiftIn_.size();
    const int wanted = std::max(256, static_cast<int>(maxFrames * pitch_) + 1);
    shiftIn_.resize(have + static_cast<size_t>(wanted) * channels_);
    const int got = sonicReadFloatFromStream(sonic_, shiftIn_.data() + have, wanted);
    shiftIn_.resize(have + static_cast<size_t>(std::max(got, 0)) * channels_);
    const long inFrames = static_cast<long>(shiftIn_.size() / channels_);
    if (inFrames == 0 && !flushed_) return 0;
    SRC_DATA data{};
    data.data_in = shiftIn_.data();
    data.input_frames = inFrames;
    data.data_out = interleaved;
    data.output_frames = maxFrames;
    data.src_ratio = 1.0 / pitch_;
    data.end_of_input = (flushed_ && got <= 0) ? 1 : 0;
    if (src_process(resampler_, &data) != 0) {
        shiftIn_.clear();
        return 0;
    }
    shiftIn_.erase(
        shiftIn_.begin(),
        shiftIn_.begin() + static_cast<std::ptrdiff_t>(data.input_frames_used) * channels_);
    return static_cast<int>(data.output_frames_gen);
}

void SpeedyStream::flush() {
    if (nonlinear() && !pending_.empty()) {
        sonicWriteFloatToStream(sonic_, pending_.data(),
                                static_cast<int>(pending_.size()) / channels_);
        pending_.clear();
    }
    sonicFlushStream(sonic_);
    flushed_ = true;
}

}  // namespace corvellum
