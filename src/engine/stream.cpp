#include "engine/stream.h"

#include <algorithm>
#include <cmath>

#include "engine/errors.h"

namespace corvellum::engine {

namespace {

constexpr int kBlockFrames = 4096;
constexpr int kMaxBufferMs = 5000;
// Room above the buffer length for one resampled block.
constexpr std::size_t kRingMarginFrames = 1u << 16;
// Frames of history that prime a resampler started mid-stream (more than its filter's half).
constexpr std::size_t kPrimeFrames = 128;
// The log curve spans 60 dB: volume 0.5 is -30 dB, 0 is silence.
constexpr float kLogCurveRangeDb = 60.0f;

// Folds any channel count to stereo: centre into both sides, LFE dropped, surrounds by side.
void ToStereo(const float* in, int frames, int channels, float* out) {
    if (channels == 2) {
        std::copy(in, in + std::size_t(frames) * 2, out);
        return;
    }
    if (channels == 1) {
        for (int i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    const float side = 0.7071f;
    float norm = 1.0f + (channels > 2 ? side : 0.0f);
    for (int c = 4; c < channels; c += 2) norm += side;
    for (int i = 0; i < frames; ++i) {
        const float* f = in + std::size_t(i) * channels;
        float l = f[0], r = f[1];
        if (channels > 2) {
            l += side * f[2];
            r += side * f[2];
        }
        for (int c = 4; c < channels; ++c) ((c % 2 == 0) ? l : r) += side * f[c];
        out[2 * i] = l / norm;
        out[2 * i + 1] = r / norm;
    }
}

}  // namespace

float VolumeGain(float volume, bool logCurve) {
    if (!(volume > 0.0f)) return 0.0f;
    // The curve ends at unity: above 1 a volume is an amplification factor, never a point
    // further up a 60 dB curve (2.0 would be +60 dB).
    if (volume >= 1.0f || !logCurve) return std::min(volume, kMaxStreamGain);
    return std::pow(10.0f, (volume - 1.0f) * kLogCurveRangeDb / 20.0f);
}

Stream::Stream(int sampleRate, int channels, std::shared_ptr<SourceObject> source,
               Handle sourceHandle, StreamProc proc, int mixRate, int bufferMs)
    : rate_(sampleRate),
      channels_(channels),
      mixRate_(mixRate),
      source_(std::move(source)),
      sourceHandle_(sourceHandle),
      proc_(std::move(proc)),
      voice_(
          std::make_unique<Voice>(std::size_t(mixRate) * kMaxBufferMs / 1000 + kRingMarginFrames)),
      frequency_(float(sampleRate)),
      bufferSeconds_(float(bufferMs) / 1000.0f) {
    if (source_) basePosition_ = produced_ = source_->source->position();
}

Stream::~Stream() {
    if (resampler_) src_delete(resampler_);
}

bool Stream::play() {
    if (released_) return Fail(kErrorHandle);
    if (state_ == ActiveState::kPlaying) return true;
    if (ended_ && voice_->ring.size() == 0 && carry_.empty()) return Fail(kErrorEnded);
    state_ = ActiveState::kPlaying;
    awaitingFill_ = true;
    voice_->starved.store(false);
    voice_->active.store(true);
    return true;
}

void Stream::silenceVoice() {
    auto between = TheMixer().betweenPeriods();
    TheMixer().fadeOutVoice(voice_.get());
    voice_->active.store(false);
}

bool Stream::pause() {
    if (state_ != ActiveState::kPlaying) return Fail(kErrorNotPlaying);
    state_ = ActiveState::kPaused;
    silenceVoice();
    return true;
}

bool Stream::stop() {
    state_ = ActiveState::kStopped;
    silenceVoice();
    return true;
}

ActiveState Stream::state() {
    // Stalled: nothing left to play, and either the device ran dry after the ring was filled
    // or the source is buffering.
    if (state_ == ActiveState::kPlaying && !ended_ && voice_->ring.size() == 0 &&
        ((voice_->starved.load() && !awaitingFill_) || sourceWaiting_)) {
        return ActiveState::kStalled;
    }
    return state_;
}

void Stream::dropQueued(std::int64_t newPosition) {
    {
        auto between = TheMixer().betweenPeriods();
        TheMixer().fadeOutVoice(voice_.get());
        voice_->ring.dropAll();
    }
    carry_.clear();
    anchors_.clear();
    if (!switches_.empty()) {
        // The continuation already took over: its event fires at the next fill, and the
        // position goes on from what it produced.
        for (Switch& sw : switches_) sw.ringIndex = voice_->ring.readIndex();
        newPosition = produced_;
    }
    voice_->ending.store(false);
    basePosition_ = produced_ = newPosition;
    if (resampler_) src_reset(resampler_);
    history_.clear();
    skipOut_ = oldRatioOut_ = 0;
    heldIn_ = 0;
    appliedRatio_ = targetRatio_ = 0;
    primed_ = false;
    awaitingFill_ = true;
    voice_->starved.store(false);
}

bool Stream::flush() {
    if (released_) return Fail(kErrorHandle);
    const std::int64_t heard = position();
    if (source_) {
        // Decoded-ahead frames go too: the source continues at what was heard.
        std::lock_guard lock(source_->mutex);
        if (!source_->source->seek(heard)) {
            // A source that cannot seek at all (live) still drops what is queued; a seek it
            // refuses leaves everything as it was.
            if (LastError() != kErrorNotAvailable) return false;
            dropQueued(source_->source->position());
            return true;
        }
    }
    dropQueued(heard);
    ended_ = false;
    return true;
}

std::int64_t Stream::lengthFrames() {
    if (!source_) return -1;
    std::lock_guard lock(source_->mutex);
    return source_->source->lengthFrames();
}

std::int64_t Stream::position() {
    const std::uint64_t read = voice_->ring.readIndex();
    while (anchors_.size() > 1 && anchors_[1].ringIndex <= read) anchors_.pop_front();
    if (anchors_.empty() || anchors_.front().ringIndex > read) return basePosition_;
    const Anchor& a = anchors_.front();
    const auto pos = a.position + std::int64_t(std::llround(double(read - a.ringIndex) * a.step));
    // Before a continuation is heard, the old timeline ends where its producer ended.
    for (const Switch& sw : switches_) {
        if (sw.ringIndex > read) return std::min(pos, sw.endPosition);
    }
    return std::min(pos, produced_);
}

std::int64_t Stream::queuedFrames() {
    return std::max<std::int64_t>(0, produced_ - position());
}

bool Stream::setPosition(std::int64_t frame) {
    if (released_) return Fail(kErrorHandle);
    if (!source_) return Fail(kErrorNotAvailable);
    {
        std::lock_guard lock(source_->mutex);
        if (!source_->source->seek(frame)) return false;
    }
    dropQueued(frame);
    ended_ = false;
    return true;
}

bool Stream::setAttribute(Attribute attribute, float value, bool logCurve) {
    if (!std::isfinite(value)) return Fail(kErrorParam);
    switch (attribute) {
        case Attribute::kFrequency:
            // The resampler handles ratios up to 256 either way.
            if (value < mixRate_ / 256.0f || value > mixRate_ * 256.0f) return Fail(kErrorParam);
            if (value != frequency_) {
                // What is queued keeps its old speed; positions after it use the new one.
                frequency_ = value;
            }
            return true;
        case Attribute::kVolume:
            if (value < 0.0f || value > 10.0f) return Fail(kErrorParam);
            volume_ = value;
            volumeGain_ = VolumeGain(value, logCurve);
            voice_->gain.store(std::min(volumeGain_ * gain_, kMaxStreamGain));
            return true;
        case Attribute::kGain:
            if (value < 0.0f || value > kMaxStreamGain) return Fail(kErrorParam);
            gain_ = value;
            voice_->gain.store(std::min(volumeGain_ * gain_, kMaxStreamGain));
            return true;
        case Attribute::kBuffer:
            if (value < 0.0f) return Fail(kErrorParam);
            bufferSeconds_ = value;
            bufferSet_ = true;
            return true;
        default:
            return Fail(kErrorParam);  // bit rate and VBR are read-only
    }
}

bool Stream::getAttribute(Attribute attribute, float* value) {
    switch (attribute) {
        case Attribute::kFrequency:
            *value = frequency_;
            return true;
        case Attribute::kVolume:
            *value = volume_;
            return true;
        case Attribute::kGain:
            *value = gain_;
            return true;
        case Attribute::kBuffer:
            *value = bufferSeconds_;
            return true;
        case Attribute::kBitrate:
        case Attribute::kVbr:
            if (!source_) {
                *value = 0;
                return true;
            }
            {
                std::lock_guard lock(source_->mutex);
                *value = attribute == Attribute::kBitrate
                             ? source_->source->bitrateKbps()
                             : (source_->source->isVbr() ? 1.0f : 0.0f);
            }
            return true;
    }
    return Fail(kErrorParam);
}

std::uint32_t Stream::addDsp(int priority, DspProc proc) {
    const std::uint32_t id = nextDspId_++;
    Dsp dsp{id, priority, dspOrder_++, std::move(proc)};
    auto at = std::find_if(dsps_.begin(), dsps_.end(),
                           [&](const Dsp& d) { return d.priority < priority; });
    dsps_.insert(at, std::move(dsp));
    return id;
}

bool Stream::removeDsp(std::uint32_t id) {
    auto it = std::find_if(dsps_.begin(), dsps_.end(), [id](const Dsp& d) { return d.id == id; });
    if (it == dsps_.end()) return false;
    dsps_.erase(it);
    return true;
}

void Stream::addEncoder(std::shared_ptr<Encoder> encoder) {
    encoders_.push_back(std::move(encoder));
    encoderChannels_.push_back(channels_);
}

int Stream::pull(float* out, int frames, bool* ended) {
    *ended = false;
    if (proc_) {
        const int result = proc_(out, frames);
        *ended = (result & kProcEnd) != 0;
        return std::clamp(result & 0x7fffffff, 0, frames);
    }
    std::lock_guard lock(source_->mutex);
    const std::int64_t at = source_->source->position();
    if (at != produced_ && at >= 0) {
        // A network seek accepted earlier could not be carried out: the source went on from
        // where it was, and so does the stream's position.
        produced_ = at;
        if (voice_->ring.size() == 0) basePosition_ = at;
        anchors_.push_back(Anchor{voice_->ring.writeIndex(), at, step()});
    }
    const int got = source_->source->read(out, frames);
    // End, or an unreadable rest of the file; a network source that is buffering is neither.
    sourceWaiting_ = got == 0 && source_->source->waiting();
    if (got < 0 || (got == 0 && !sourceWaiting_)) *ended = true;
    return std::max(got, 0);
}

void Stream::pushMixed(const float* frames, int count, std::int64_t startPosition) {
    if (count <= 0) return;
    const double s = step();
    if (anchors_.empty() || anchors_.back().step != s) {
        // Carried frames enter the ring before these.
        anchors_.push_back(Anchor{voice_->ring.writeIndex() + carryFrames(), startPosition, s});
    }
    std::size_t written = 0;
    if (carry_.empty()) written = voice_->ring.write(frames, std::size_t(count));
    if (written < std::size_t(count)) {
        carry_.insert(carry_.end(), frames + written * kMixChannels,
                      frames + std::size_t(count) * kMixChannels);
    }
    voice_->starved.store(false);
}

void Stream::flushCarry() {
    if (carry_.empty()) return;
    const std::size_t written = voice_->ring.write(carry_.data(), carryFrames());
    carry_.erase(carry_.begin(), carry_.begin() + std::ptrdiff_t(written * kMixChannels));
}

bool Stream::wantsData() {
    return state_ == ActiveState::kPlaying && !released_;
}

void Stream::fill(int bufferMs, std::vector<std::function<void()>>* due) {
    if (released_ || state_ != ActiveState::kPlaying) return;
    flushCarry();
    collectHeardSwitches(due);
    if (ended_) {
        if (voice_->ring.size() == 0 && carry_.empty()) {
            state_ = ActiveState::kStopped;
            voice_->active.store(false);
            syncs_.collect(SyncKind::kEnd, due);
        }
        return;
    }
    awaitingFill_ = false;
    // A buffer set on the stream (a network stream asks for more) is its own; the output's
    // length is the default.
    const double seconds = bufferSet_ ? bufferSeconds_ : bufferMs / 1000.0;
    const std::size_t target = std::max<std::size_t>(
        256, std::min<std::size_t>(std::size_t(seconds * mixRate_),
                                   voice_->ring.capacity() - kRingMarginFrames));
    while (carry_.empty() && voice_->ring.size() < target && !ended_) {
        // Read at each block: a continuation may have changed the rate.
        const bool resample = resampling_ || frequency_ != float(mixRate_);
        const double ratio = double(mixRate_) / frequency_;
        if (resample && !resampler_) {
            int error = 0;
            // The stream's only rate conversion, so it must be clean up to the top of the band.
            resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, kMixChannels, &error);
            appliedRatio_ = 0;
        }
        if (resample && resampler_ && !resampling_) primeResampler();
        resampling_ = resample && resampler_;
        if (resampling_ && ratio != targetRatio_) {
            targetRatio_ = ratio;
            if (appliedRatio_ == 0) {
                src_set_ratio(resampler_, ratio);
                appliedRatio_ = ratio;
            } else {
                // The frames the resampler still holds belong to the old rate: they leave at
                // the old ratio, then the new one applies from the next frame on. Changing at
                // once would stretch them; libsamplerate's own glide would stretch a block.
                oldRatioOut_ = long(std::ceil(heldIn_ * appliedRatio_ - 1e-9));
                if (primed_) skipOut_ = oldRatioOut_;
                applyPendingRatio();
            }
        }
        primed_ = false;
        const std::size_t need = target - voice_->ring.size();
        int frames = int(std::min<double>(kBlockFrames, std::floor(need / ratio)));
        frames = std::max(frames, 1);
        block_.resize(std::size_t(frames) * channels_);
        bool endFlag = false;
        const int got = pull(block_.data(), frames, &endFlag);
        const std::int64_t startPosition = produced_;
        produced_ += got;
        if (got > 0) {
            // A decoder's NaN or infinity becomes silence before any effect can spread it.
            for (std::size_t i = 0; i < std::size_t(got) * channels_; ++i) {
                if (!std::isfinite(block_[i])) block_[i] = 0.0f;
            }
            for (auto& dsp : dsps_) {
                if (dsp.proc) dsp.proc(block_.data(), got, channels_, rate_);
            }
            writeEncoders(got);
            stereo_.resize(std::size_t(got) * kMixChannels);
            ToStereo(block_.data(), got, channels_, stereo_.data());
        }
        // A queued procedure continues the stream: no end, and the resampler is not flushed.
        const bool switching = endFlag && next_;
        if (switching) endFlag = false;
        if (endFlag) ended_ = true;
        if (resample && resampler_) {
            resampled_.resize(std::size_t(std::ceil((got + 64) * ratio) + 64) * kMixChannels);
            SRC_DATA data{};
            data.data_in = stereo_.data();
            data.input_frames = got;
            data.data_out = resampled_.data();
            data.end_of_input = ended_ ? 1 : 0;
            long offset = 0;
            do {
                data.output_frames = long(resampled_.size() / kMixChannels);
                if (oldRatioOut_ > 0)
                    data.output_frames = std::min(data.output_frames, oldRatioOut_);
                data.src_ratio = appliedRatio_;
                if (src_process(resampler_, &data) != 0) break;
                heldIn_ +=
                    double(data.input_frames_used) - double(data.output_frames_gen) / appliedRatio_;
                if (oldRatioOut_ > 0) {
                    oldRatioOut_ -= data.output_frames_gen;
                    applyPendingRatio();
                }
                const long skip = std::min(skipOut_, data.output_frames_gen);
                skipOut_ -= skip;
                pushMixed(resampled_.data() + skip * kMixChannels,
                          int(data.output_frames_gen - skip), startPosition);
                offset += data.input_frames_used;
                data.data_in = stereo_.data() + offset * kMixChannels;
                data.input_frames -= data.input_frames_used;
            } while (data.output_frames_gen > 0 && (data.input_frames > 0 || ended_));
        } else if (got > 0) {
            pushMixed(stereo_.data(), got, startPosition);
            const std::size_t keep = std::min<std::size_t>(std::size_t(got), kPrimeFrames);
            history_.insert(history_.end(), stereo_.end() - std::ptrdiff_t(keep * kMixChannels),
                            stereo_.end());
            if (history_.size() > kPrimeFrames * kMixChannels) {
                history_.erase(history_.begin(),
                               history_.end() - std::ptrdiff_t(kPrimeFrames * kMixChannels));
            }
        }
        // After this block's frames, so that the mark falls where the old audio ends.
        if (switching) {
            switchToNext();
            continue;
        }
        if (got == 0 && !endFlag) break;  // a procedure with nothing yet: try next period
    }
    voice_->ending.store(ended_);
}

void Stream::primeResampler() {
    // Started mid-stream (a continuation at another rate), a resampler would begin from
    // silence and ring. Fed the frames just played at unity first, it carries on from them;
    // what it still holds of them comes out again and is skipped.
    const long frames = long(history_.size() / kMixChannels);
    if (frames == 0) return;
    src_set_ratio(resampler_, 1.0);
    appliedRatio_ = targetRatio_ = 1.0;
    std::vector<float> out(history_.size() + 64 * kMixChannels);
    SRC_DATA data{};
    data.data_in = history_.data();
    data.input_frames = frames;
    data.data_out = out.data();
    data.output_frames = long(out.size() / kMixChannels);
    data.src_ratio = 1.0;
    if (src_process(resampler_, &data) != 0) return;
    heldIn_ = double(data.input_frames_used - data.output_frames_gen);
    history_.clear();
    primed_ = true;
}

void Stream::applyPendingRatio() {
    if (oldRatioOut_ > 0 || appliedRatio_ == targetRatio_) return;
    src_set_ratio(resampler_, targetRatio_);
    appliedRatio_ = targetRatio_;
    oldRatioOut_ = 0;
}

bool Stream::queueNext(int sampleRate, int channels, StreamProc proc) {
    if (released_) return Fail(kErrorHandle);
    if (!proc_) return Fail(kErrorNotAvailable);
    if (ended_) return Fail(kErrorEnded);
    next_ = Next{sampleRate, channels, std::move(proc)};
    return true;
}

bool Stream::clearQueued() {
    if (released_) return Fail(kErrorHandle);
    if (!next_) return Fail(kErrorNotAvailable);
    next_.reset();
    return true;
}

void Stream::switchToNext() {
    // Frames still inside the resampler belong to the old timeline; they come out within a
    // few frames of this mark, which is close enough for the position and the event.
    switches_.push_back(Switch{voice_->ring.writeIndex() + carryFrames(), produced_});
    // The playback-rate factor carries over to the new rate.
    frequency_ = float(double(frequency_) * next_->rate / rate_);
    rate_ = next_->rate;
    channels_ = next_->channels;
    proc_ = std::move(next_->proc);
    next_.reset();
    produced_ = 0;
    anchors_.push_back(Anchor{voice_->ring.writeIndex() + carryFrames(), 0, step()});
}

void Stream::collectHeardSwitches(std::vector<std::function<void()>>* due) {
    const std::uint64_t read = voice_->ring.readIndex();
    while (!switches_.empty() && switches_.front().ringIndex <= read) {
        switches_.pop_front();
        syncs_.collect(SyncKind::kNextStarted, due);
    }
}

void Stream::writeEncoders(int frames) {
    for (std::size_t i = 0; i < encoders_.size(); ++i) {
        const int want = encoderChannels_[i];
        if (want == channels_) {
            encoders_[i]->write(block_.data(), frames);
            continue;
        }
        // A continuation with another channel count: the file keeps its own layout.
        stereo_.resize(std::size_t(frames) * kMixChannels);
        ToStereo(block_.data(), frames, channels_, stereo_.data());
        encoderBlock_.assign(std::size_t(frames) * want, 0.0f);
        for (int f = 0; f < frames; ++f) {
            const float l = stereo_[2 * f], r = stereo_[2 * f + 1];
            float* out = encoderBlock_.data() + std::size_t(f) * want;
            if (want == 1) {
                out[0] = 0.5f * (l + r);
            } else {
                out[0] = l;
                out[1] = r;
            }
        }
        encoders_[i]->write(encoderBlock_.data(), frames);
    }
}

void Stream::release() {
    released_ = true;
    state_ = ActiveState::kStopped;
    silenceVoice();
    for (auto& encoder : encoders_) encoder->stop();
    encoders_.clear();
    encoderChannels_.clear();
    next_.reset();
    dsps_.clear();
    syncs_.clear();
}

void Stream::resetForMixRate(int mixRate) {
    if (mixRate == mixRate_) return;
    const std::int64_t heard = position();
    mixRate_ = mixRate;
    if (resampler_) {
        src_delete(resampler_);
        resampler_ = nullptr;
    }
    resampling_ = false;
    if (source_) {
        std::lock_guard lock(source_->mutex);
        source_->source->seek(heard);
    }
    dropQueued(heard);
}

}  // namespace corvellum::engine
