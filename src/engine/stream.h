// A playing stream: pulls from a source or a procedure on the update thread, runs the effect
// chain and the encoders, converts to the mix format and rate, and queues into its voice.
#pragma once

#include <samplerate.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/encoder.h"
#include "engine/engine.h"
#include "engine/mixer.h"
#include "engine/source.h"
#include "engine/sync_list.h"

namespace corvellum::engine {

class Stream {
  public:
    // Exactly one of `source` and `proc` is set.
    Stream(int sampleRate, int channels, std::shared_ptr<SourceObject> source, Handle sourceHandle,
           StreamProc proc, int mixRate, int bufferMs);
    ~Stream();

    // Guards everything below; recursive so a DSP or procedure may query its own stream.
    std::recursive_mutex mutex;

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    Handle sourceHandle() const { return sourceHandle_; }
    const std::shared_ptr<SourceObject>& source() const { return source_; }
    Voice& voice() { return *voice_; }

    bool play();
    bool pause();
    bool stop();
    ActiveState state();
    bool flush();

    std::int64_t lengthFrames();
    std::int64_t position();
    // Frames produced but not yet taken by the device, at the stream's own rate.
    std::int64_t queuedFrames();
    // `mixFrames` of the output in the stream's own frames at its current speed.
    double mixToStreamFrames(double mixFrames) const { return mixFrames * step(); }
    bool setPosition(std::int64_t frame);

    bool setAttribute(Attribute attribute, float value, bool logCurve);
    bool getAttribute(Attribute attribute, float* value);

    std::uint32_t addDsp(int priority, DspProc proc);
    bool removeDsp(std::uint32_t id);
    SyncList& syncs() { return syncs_; }
    void addEncoder(std::shared_ptr<Encoder> encoder);

    // Update thread: tops the voice up to the buffer length. Due sync callbacks are appended.
    void fill(int bufferMs, std::vector<std::function<void()>>* due);
    bool wantsData();
    // Ends the stream for good: stops encoders and the voice (the caller removes it from the
    // mixer before destroying).
    void release();
    bool released() const { return released_; }

    // The mix rate changed (a new device): what is queued is dropped, the position is kept.
    void resetForMixRate(int mixRate);

    // Gapless continuation (see QueueNextProc).
    bool queueNext(int sampleRate, int channels, StreamProc proc);
    bool clearQueued();
    bool hasQueued() const { return next_.has_value(); }

  private:
    struct Dsp {
        std::uint32_t id;
        int priority;
        std::uint64_t order;
        DspProc proc;
    };
    struct Anchor {
        std::uint64_t ringIndex;
        std::int64_t position;
        double step;  // stream frames per mixed frame
    };

    int pull(float* out, int frames, bool* ended);
    void pushMixed(const float* frames, int count, std::int64_t startPosition);
    void dropQueued(std::int64_t newPosition);
    // Fades the voice out over the next periods and takes it off the mix.
    void silenceVoice();
    double step() const { return double(frequency_) / mixRate_; }

    int rate_;
    int channels_;
    int mixRate_;
    std::shared_ptr<SourceObject> source_;
    Handle sourceHandle_;
    StreamProc proc_;
    std::unique_ptr<Voice> voice_;
    ActiveState state_ = ActiveState::kStopped;
    bool ended_ = false;
    bool released_ = false;
    bool sourceWaiting_ = false;  // the last pull found the source buffering
    // Played or emptied since the update thread last filled the ring: an empty ring then is the
    // start of playback, not a stall, even when the device already asked for frames.
    bool awaitingFill_ = false;
    float frequency_;
    float volume_ = 1.0f;
    float volumeGain_ = 1.0f;  // volume_ on the output's curve
    float gain_ = 1.0f;        // the linear kGain factor
    bool bufferSet_ = false;
    float bufferSeconds_;
    std::int64_t produced_ = 0;  // stream frames pulled so far (position of the next pull)
    std::int64_t basePosition_ = 0;
    std::deque<Anchor> anchors_;
    SRC_STATE* resampler_ = nullptr;
    std::vector<Dsp> dsps_;
    std::uint32_t nextDspId_ = 1;
    std::uint64_t dspOrder_ = 0;
    SyncList syncs_;
    std::vector<std::shared_ptr<Encoder>> encoders_;
    std::vector<float> block_, stereo_, resampled_;
    // Mixed frames the ring had no room for; they go in first at the next fill, so nothing
    // produced is ever dropped.
    std::vector<float> carry_;
    std::size_t carryFrames() const { return carry_.size() / kMixChannels; }
    void flushCarry();

    struct Next {
        int rate;
        int channels;
        StreamProc proc;
    };
    // Where a queued procedure took over in the ring, and the last position before it: until
    // the mixer reads past it, the position stays on the old timeline.
    struct Switch {
        std::uint64_t ringIndex;
        std::int64_t endPosition;
    };
    void switchToNext();
    void collectHeardSwitches(std::vector<std::function<void()>>* due);
    std::optional<Next> next_;
    std::deque<Switch> switches_;
    // Once a stream resamples it keeps doing so, so a continuation at the mix rate does not
    // lose the resampler's pending frames.
    bool resampling_ = false;
    // The ratio libsamplerate runs at, the one wanted, and the input frames it holds that have
    // not come out yet (to finish them at the ratio they were fed at).
    double appliedRatio_ = 0, targetRatio_ = 0, heldIn_ = 0;
    long oldRatioOut_ = 0;  // output frames still due at appliedRatio_ before targetRatio_
    // The last mixed frames pushed without resampling, to prime a resampler started mid-stream,
    // and how many of its first output frames repeat them.
    std::vector<float> history_;
    long skipOut_ = 0;
    bool primed_ = false;
    void primeResampler();
    void applyPendingRatio();
    // Channel count each encoder was opened with: a continuation with another count is
    // converted for it.
    std::vector<int> encoderChannels_;
    std::vector<float> encoderBlock_;
    void writeEncoders(int frames);
};

// The gain a volume value gives on the chosen curve.
float VolumeGain(float volume, bool logCurve);

}  // namespace corvellum::engine
