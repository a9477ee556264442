// What the tempo processors share: the values behind one lock, the output stream over the
// engine's source and its teardown, and source-time length, position and seek. A kind supplies
// the stretcher behind it through the hooks, each called with the lock held.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "audio/tempo_processor.h"
#include "audio/tempo_source.h"

namespace corvellum {

class TempoProcessorBase : public TempoProcessor {
  public:
    std::uint32_t create(std::uint32_t source, float sampleRate) override;
    void release() override;
    void setTempo(float percent) override;
    void setPitch(float semitones) override;
    void setRate(float factor) override;
    float tempo() const override;
    float pitch() const override;
    float rate() const override;
    bool isActive() const override;
    double lengthSeconds() const override;
    // What is heard now: the source time of the output frame the device plays, behind what
    // was decoded by the stretcher's, the stream buffer's and the device's latency.
    double positionSeconds() const override;
    void seek(double seconds) override;
    std::uint32_t sourceHandle() const override;
    std::uint32_t createContinuation(std::uint32_t playing, std::uint32_t source,
                                     float sampleRate) override;
    void releaseKeepingOutput() override;

    // The output stream's procedure: interleaved frames, with kTempoRenderEnd at the end.
    virtual int render(float* out, int frames) = 0;

    // Source frame of the output frame `outputFrame` rendered since the attach, through the
    // marks left after each render; exposed for tests.
    double sourceFrameOfOutput(double outputFrame) const;

  protected:
    // Who frees the engine's source: the engine itself, or the output stream along with it.
    enum class SourceOwner { kEngine, kOutputStream };
    enum class Value { kTempo, kPitch, kRate };
    struct OutputFormat {
        int sampleRate = 0;
        int channels = 0;
    };

    explicit TempoProcessorBase(SourceOwner owner) : owner_(owner) {}
    // A kind's destructor calls release(), while its hooks still exist.
    ~TempoProcessorBase() override = default;

    // Attaches over the engine's source with this kind's current options.
    virtual bool attachEngineSource(TempoSource source, float sampleRate) = 0;
    // Drops the stretcher and the source; the object can attach again.
    virtual void resetLocked() = 0;
    // A stretcher is ready to render.
    virtual bool activeLocked() const = 0;
    // A source is attached whose length and position count.
    virtual bool attachedLocked() const { return activeLocked(); }
    // A value was stored; the kind hands it on now or later.
    virtual void valueChangedLocked(Value) {}
    // The source moved to frame: what the stretcher buffered before must not be heard.
    virtual void seekedLocked(std::int64_t frame) = 0;
    virtual OutputFormat outputFormatLocked() const {
        return {static_cast<int>(sampleRate_), channels_};
    }
    // Source frame of the next frame render() gives: what was read from the source less what
    // the stretcher still holds.
    virtual double nextOutputSourceFrameLocked() const;
    // Frames of the source read into the stretcher and not yet given out (estimate).
    virtual double heldSourceFramesLocked() const { return 0.0; }
    // Starts the output-to-source map afresh at the given source frame (attach and seek).
    void restartMarksLocked(double sourceFrame);

    mutable std::mutex lock_;
    TempoSource source_;
    std::uint32_t sourceHandle_ = 0;
    std::uint32_t outputHandle_ = 0;
    float sampleRate_ = 44100.0f;
    int channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool inputEnded_ = false;
    std::vector<float> readBuffer_;

  private:
    void setValue(float& stored, float value, Value which);
    // The engine calls this around render(): counts the output and marks where it maps.
    int renderMarked(float* out, int frames);
    double sourceFrameOfOutputLocked(double outputFrame) const;

    // After each render: the output frames given so far and the source frame of the next one.
    struct Mark {
        std::int64_t output;
        double source;
    };
    std::deque<Mark> marks_;
    std::int64_t outputTotal_ = 0;

    const SourceOwner owner_;
};

}  // namespace corvellum
