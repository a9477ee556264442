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
    voice_->starved.store(false);
    voice_->active.store(true);
    return true;
}

void Stream::silenceVoice() {
    std::lock_guard consumer(voice_->consumer);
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
    // Stalled: nothing left to play, and either the device ran dry or the source is buffering.
    if (state_ == ActiveState::kPlaying && !ended_ && voice_->ring.size() == 0 &&
        (voice_->starved.load() || sourceWaiting_)) {
        return ActiveState::kStalled;
    }
    return state_;
}

void Stream::dropQueued(std::int64_t newPosition) {
    {
        std::lock_guard consumer(voice_->consumer);
        TheMixer().fadeOutVoice(voice_.get());
        voice_->ring.dropAll();
    }
    carry_.clear();
    anchors_.clear();
    voice_->ending.store(false);
    basePosition_ = produced_ = newPosition;
    if (resampler_) src_reset(resampler_);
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
    if (ended_) {
        if (voice_->ring.size() == 0 && carry_.empty()) {
            state_ = ActiveState::kStopped;
            voice_->active.store(false);
            syncs_.collect(SyncKind::kEnd, due);
        }
        return;
    }
    // A buffer set on the stream (a network stream asks for more) is its own; the output's
    // length is the default.
    const double seconds = bufferSet_ ? bufferSeconds_ : bufferMs / 1000.0;
    const std::size_t target = std::max<std::size_t>(
        256, std::min<std::size_t>(std::size_t(seconds * mixRate_),
                                   voice_->ring.capacity() - kRingMarginFrames));
    const bool resample = frequency_ != float(mixRate_);
    if (resample && !resampler_) {
        int error = 0;
        // The stream's only rate conversion, so it must be clean up to the top of the band.
        resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, kMixChannels, &error);
    }
    while (carry_.empty() && voice_->ring.size() < target && !ended_) {
        const std::size_t need = target - voice_->ring.size();
        const double ratio = double(mixRate_) / frequency_;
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
            for (auto& encoder : encoders_) encoder->write(block_.data(), got);
            stereo_.resize(std::size_t(got) * kMixChannels);
            ToStereo(block_.data(), got, channels_, stereo_.data());
        }
        if (endFlag) ended_ = true;
        if (resample && resampler_) {
            resampled_.resize(std::size_t(std::ceil((got + 64) * ratio) + 64) * kMixChannels);
            SRC_DATA data{};
            data.data_in = stereo_.data();
            data.input_frames = got;
            data.data_out = resampled_.data();
            data.output_frames = long(resampled_.size() / kMixChannels);
            data.src_ratio = ratio;
            data.end_of_input = ended_ ? 1 : 0;
            long offset = 0;
            do {
                if (src_process(resampler_, &data) != 0) break;
                pushMixed(resampled_.data(), int(data.output_frames_gen), startPosition);
                offset += data.input_frames_used;
                data.data_in = stereo_.data() + offset * kMixChannels;
                data.input_frames -= data.input_frames_used;
            } while (data.output_frames_gen > 0 && (data.input_frames > 0 || ended_));
        } else if (got > 0) {
            pushMixed(stereo_.data(), got, startPosition);
        }
        if (got == 0 && !endFlag) break;  // a procedure with nothing yet: try next period
    }
    voice_->ending.store(ended_);
}

void Stream::release() {
    released_ = true;
    state_ = ActiveState::kStopped;
    silenceVoice();
    for (auto& encoder : encoders_) encoder->stop();
    encoders_.clear();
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
    if (source_) {
        std::lock_guard lock(source_->mutex);
        source_->source->seek(heard);
    }
    dropQueued(heard);
}

}  // namespace corvellum::engine
