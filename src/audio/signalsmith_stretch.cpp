#include "audio/signalsmith_stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace corvellum {

using RubberBand::RubberBandStretcher;

namespace {
constexpr int kRetrieveFrames = 4096;
// The largest input the processor hands over at once, beside priming.
constexpr int kTypicalInput = 1024;
}  // namespace

SignalsmithStretch::SignalsmithStretch() = default;
SignalsmithStretch::~SignalsmithStretch() = default;

bool SignalsmithStretch::configure(int channels, int blockSamples, int intervalSamples,
                                   bool splitComputation, int sampleRate) {
    stretcher_.reset();
    channels_ = 0;
    latency_ = 0;
    if (channels <= 0 || sampleRate <= 0) return false;
    blockSamples_ = std::max(1, blockSamples);
    intervalSamples_ = std::max(1, intervalSamples);
    splitComputation_ = splitComputation;
    // The engine thread drives it: no threads of its own. Pitch may change while it runs; the
    // consistent pitch mode keeps the output steady through that (the high-speed mode leaves
    // gaps in the output when shifting up).
    RubberBandStretcher::Options options =
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever |
        RubberBandStretcher::OptionPitchHighConsistency |
        RubberBandStretcher::OptionChannelsTogether |
        (splitComputation ? RubberBandStretcher::OptionEngineFaster
                          : RubberBandStretcher::OptionEngineFiner);
    try {
        stretcher_ = std::make_unique<RubberBandStretcher>(static_cast<size_t>(sampleRate),
                                                           static_cast<size_t>(channels), options);
    } catch (...) {
        stretcher_.reset();
        return false;
    }
    channels_ = channels;
    const int required = static_cast<int>(stretcher_->getSamplesRequired());
    const int pad = static_cast<int>(stretcher_->getPreferredStartPad());
    maxChunk_ = std::max(required, kTypicalInput);
    stretcher_->setMaxProcessSize(static_cast<size_t>(maxChunk_));
    // Enough held back that the stretcher's block-wise output never leaves a gap, and at least
    // the configured block, as the block length promises.
    latency_ = std::max(blockSamples_, 2 * required + pad);
    lowWater_ = pad / 2.0;
    highWater_ = static_cast<double>(latency_ + required);
    retrieved_.assign(channels, std::vector<float>(kRetrieveFrames));
    retrievedPointers_.resize(channels);
    for (int c = 0; c < channels; ++c) retrievedPointers_[c] = retrieved_[c].data();
    silence_.assign(static_cast<size_t>(maxChunk_), 0.0f);
    silencePointers_.assign(channels, silence_.data());
    stretcher_->setPitchScale(std::pow(2.0, semitones_ / 12.0));
    reset();
    return true;
}

void SignalsmithStretch::setTransposeSemitones(float semitones, float tonalityLimit) {
    semitones_ = std::clamp(std::isnan(semitones) ? 0.0f : semitones, -60.0f, 60.0f);
    // Rubber Band has no tonality limit of its own; the value is kept for the caller.
    tonalityLimit_ = tonalityLimit;
    if (stretcher_) stretcher_->setPitchScale(std::pow(2.0, semitones_ / 12.0));
}

void SignalsmithStretch::reset() {
    queue_.clear();
    underruns_ = 0;
    if (!stretcher_) return;
    stretcher_->reset();
    stretcher_->setTimeRatio(1.0);
    // Rubber Band's own warm-up: silence in front, its delay dropped from the front of the
    // output, so what comes out starts with what went in.
    feed(silencePointers_.data(), static_cast<int>(stretcher_->getPreferredStartPad()));
    toDrop_ = static_cast<long>(stretcher_->getStartDelay());
    // Then the promised latency as silence ahead of everything.
    std::vector<float> zeros(static_cast<size_t>(latency_) * channels_, 0.0f);
    queue_.append(zeros.data(), zeros.size());
    collect();
}

void SignalsmithStretch::feed(const float* const* inputs, int frames) {
    std::vector<const float*> chunk(channels_);
    for (int done = 0; done < frames;) {
        const int n = std::min(maxChunk_, frames - done);
        for (int c = 0; c < channels_; ++c) {
            chunk[c] = inputs == silencePointers_.data() ? silence_.data() : inputs[c] + done;
        }
        stretcher_->process(chunk.data(), static_cast<size_t>(n), false);
        done += n;
    }
}

void SignalsmithStretch::collect() {
    for (;;) {
        const int available = stretcher_->available();
        if (available <= 0) break;
        const int n = static_cast<int>(stretcher_->retrieve(
            retrievedPointers_.data(), static_cast<size_t>(std::min(available, kRetrieveFrames))));
        if (n <= 0) break;
        int first = 0;
        if (toDrop_ > 0) {
            first = static_cast<int>(std::min<long>(toDrop_, n));
            toDrop_ -= first;
        }
        const int kept = n - first;
        if (kept <= 0) continue;
        interleaved_.resize(static_cast<size_t>(kept) * channels_);
        for (int i = 0; i < kept; ++i) {
            for (int c = 0; c < channels_; ++c) {
                interleaved_[static_cast<size_t>(i) * channels_ + c] = retrieved_[c][first + i];
            }
        }
        queue_.append(interleaved_.data(), interleaved_.size());
    }
}

void SignalsmithStretch::process(const float* const* inputs, int inputFrames, float* const* outputs,
                                 int outputFrames) {
    if (outputFrames < 0) outputFrames = 0;
    if (stretcher_ && inputFrames > 0) {
        const double stretch =
            outputFrames > 0 ? static_cast<double>(outputFrames) / inputFrames : 1.0 / 64.0;
        // Rubber Band's counts can drift from the ratios asked when they change: nudge the
        // ratio only when the queue (in input frames) nears empty or grows past its room, so
        // that lengths stay exact in between.
        const double queued = static_cast<double>(queue_.size() / channels_) / stretch;
        double correction = 1.0;
        if (queued < lowWater_) correction = 1.02;
        if (queued > highWater_) correction = 0.98;

        stretcher_->setTimeRatio(std::clamp(stretch * correction, 1.0 / 64.0, 64.0));
        feed(inputs, inputFrames);
        collect();
    }
    const int channels = stretcher_ ? channels_ : 0;
    int frame = 0;
    if (channels > 0) {
        const int have = static_cast<int>(queue_.size() / channels);
        const int n = std::min(have, outputFrames);
        interleaved_.resize(static_cast<size_t>(n) * channels);
        queue_.take(interleaved_.data(), interleaved_.size());
        for (; frame < n; ++frame) {
            for (int c = 0; c < channels; ++c) {
                outputs[c][frame] = interleaved_[static_cast<size_t>(frame) * channels + c];
            }
        }
        if (n < outputFrames) ++underruns_;
    }
    // Silence where nothing was produced (also when the stretcher could not be built).
    for (int c = 0; c < channels; ++c)
        std::fill(outputs[c] + frame, outputs[c] + outputFrames, 0.0f);
}

}  // namespace corvellum
