// Sources, playing streams, attributes, syncs and the effect chain, by handle.
#include <cmath>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/file_source.h"
#include "engine/midi_source.h"
#include "engine/mixer.h"
#include "engine/output.h"
#include "engine/registry.h"

namespace corvellum::engine {

namespace {

// Upper bound on channels for procedure streams; a source stream's count comes from its decoder.
constexpr int kMaxChannels = 64;

std::shared_ptr<Stream> FindStream(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return nullptr;
    // Sets kErrorHandle only for a handle of another kind; FindEntry has already reported an
    // unknown one.
    if (!e.stream) SetLastError(kErrorHandle);
    return e.stream;
}

std::shared_ptr<SourceObject> FindSource(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return nullptr;
    if (!e.source) SetLastError(kErrorHandle);
    return e.source;
}

Handle RegisterStream(std::shared_ptr<Stream> stream) {
    // The voice joins the mixer before a handle exists; if the mixer refuses it, nothing is
    // registered and the stream is destroyed on return.
    if (!TheMixer().add(&stream->voice())) {
        SetLastError(kErrorMem);
        return 0;
    }
    Entry e;
    e.stream = std::move(stream);
    return RegisterEntry(std::move(e));
}

}  // namespace

CancelFlag MakeCancelFlag() {
    return std::make_shared<std::atomic<bool>>(false);
}

Handle CreateFileSource(const std::string& pathUtf8, std::uint32_t /*flags*/,
                        const CancelFlag& cancel) {
    // A null flag never cancels; a flag that is already set fails before any file is touched.
    if (cancel && cancel->load()) return Fail(kErrorCancelled), 0;
    // MIDI files are rendered by the synthesiser whatever their extension.
    if (IsMidiFile(pathUtf8)) return CreateMidiSource(pathUtf8, 0);
    auto source = OpenFileSource(pathUtf8, cancel);
    if (!source) return 0;
    Entry e;
    e.source = MakeSourceObject(std::move(source));
    return RegisterEntry(std::move(e));
}

int ReadSource(Handle source, float* interleaved, int frames) {
    auto object = FindSource(source);
    if (!object) return -1;
    // Zero frames with a null buffer is accepted; negative counts are not.
    if (frames < 0 || (frames > 0 && !interleaved)) return Fail(kErrorParam), -1;
    std::lock_guard lock(object->mutex);
    return object->source->read(interleaved, frames);
}

Handle CreateProcStream(int sampleRate, int channels, StreamProc proc) {
    if (sampleRate <= 0 || sampleRate > 1000000 || channels <= 0 || channels > kMaxChannels ||
        !proc) {
        SetLastError(kErrorParam);
        return 0;
    }
    // A procedure stream has no source object and source handle 0, which later routes syncs and
    // lengths to the stream itself.
    auto stream = std::make_shared<Stream>(sampleRate, channels, nullptr, 0, std::move(proc),
                                           OutputMixRate(), OutputBufferMs());
    return RegisterStream(std::move(stream));
}

Handle CreateSourceStream(Handle source) {
    auto object = FindSource(source);
    if (!object) return 0;
    int rate = 0, channels = 0;
    {
        std::lock_guard lock(object->mutex);
        rate = object->source->sampleRate();
        channels = object->source->channels();
    }
    // The stream keeps the source handle so that FreeStream can drop that handle together with the
    // stream.
    auto stream = std::make_shared<Stream>(rate, channels, object, source, nullptr, OutputMixRate(),
                                           OutputBufferMs());
    return RegisterStream(std::move(stream));
}

bool GetChannelInfo(Handle handle, ChannelInfo* info) {
    if (!info) return Fail(kErrorParam);
    Entry e;
    if (!FindEntry(handle, &e)) return false;
    std::shared_ptr<SourceObject> object = e.source;
    ChannelInfo out;
    // A stream first reports its own rate and channels; if it plays a source, the source's values
    // then replace them.
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        out.sampleRate = e.stream->sampleRate();
        out.channels = out.codedChannels = e.stream->channels();
        object = e.stream->source();
    } else if (!e.source) {
        return Fail(kErrorHandle);
    }
    if (object) {
        // The stream lock has been released before the source lock is taken, so the two locks are
        // never held together.
        std::lock_guard lock(object->mutex);
        out.sampleRate = object->source->sampleRate();
        out.channels = object->source->channels();
        out.codedChannels = object->source->codedChannels();
        out.codec = object->source->codecName();
        out.container = object->source->containerName();
    }
    // True only for a bare source handle, even though a source stream also reports codec and
    // container.
    out.isSource = !e.stream;
    *info = out;
    return true;
}

std::int64_t GetLengthFrames(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return -1;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        // A stream answers for itself; a procedure stream has no source to ask.
        return e.stream->lengthFrames();
    }
    if (!e.source) return Fail(kErrorHandle), -1;
    std::lock_guard lock(e.source->mutex);
    return e.source->source->lengthFrames();
}

double FramesToSeconds(Handle handle, std::int64_t frames) {
    ChannelInfo info;
    // Fails with -1 when the handle is invalid or has no rate; 88200 frames at 44100 Hz gives 2.0
    // s.
    if (!GetChannelInfo(handle, &info) || info.sampleRate <= 0) return -1;
    return double(frames) / info.sampleRate;
}

std::int64_t SecondsToFrames(Handle handle, double seconds) {
    ChannelInfo info;
    if (!GetChannelInfo(handle, &info) || info.sampleRate <= 0) return -1;
    // Rounds to the nearest frame: 1.5 s at 44100 Hz gives 66150 frames.
    return std::int64_t(std::llround(seconds * info.sampleRate));
}

double GetLengthSeconds(Handle handle) {
    const std::int64_t frames = GetLengthFrames(handle);
    // An unknown length (-1) is passed on instead of being converted.
    if (frames < 0) return -1;
    return FramesToSeconds(handle, frames);
}

std::int64_t GetLengthBytes(Handle handle) {
    const std::int64_t frames = GetLengthFrames(handle);
    ChannelInfo info;
    if (frames < 0 || !GetChannelInfo(handle, &info)) return -1;
    // Samples are stored as 4-byte floats, so 44100 frames of stereo come to 44100 x 2 x 4 =
    // 352800 bytes.
    return frames * info.channels * std::int64_t(sizeof(float));
}

std::int64_t GetPositionFrames(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return -1;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        return e.stream->position();
    }
    if (!e.source) return Fail(kErrorHandle), -1;
    std::lock_guard lock(e.source->mutex);
    return e.source->source->position();
}

std::int64_t GetUnheardFrames(Handle handle) {
    auto stream = FindStream(handle);
    // Anything but a playing stream gives 0, including an unknown handle.
    if (!stream) return 0;
    // Read before the stream lock is taken, and counted in mix frames until mixToStreamFrames
    // converts them to the stream's own rate.
    const int deviceFrames = OutputLatencyFrames();
    std::lock_guard lock(stream->mutex);
    return stream->queuedFrames() +
           std::int64_t(std::llround(stream->mixToStreamFrames(deviceFrames)));
}

double GetPositionSeconds(Handle handle) {
    const std::int64_t frames = GetPositionFrames(handle);
    if (frames < 0) return -1;
    return FramesToSeconds(handle, frames);
}

bool SetPositionFrames(Handle handle, std::int64_t frame) {
    Entry e;
    if (!FindEntry(handle, &e)) return false;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        return e.stream->setPosition(frame);
    }
    if (!e.source) return Fail(kErrorHandle);
    std::lock_guard lock(e.source->mutex);
    return e.source->source->seek(frame);
}

bool SetPositionSeconds(Handle handle, double seconds) {
    // Rejects NaN, infinities and negatives with kErrorPosition before any conversion.
    if (!std::isfinite(seconds) || seconds < 0) return Fail(kErrorPosition);
    const std::int64_t frames = SecondsToFrames(handle, seconds);
    // SecondsToFrames returns -1 only when the handle lookup or its rate failed; LastError already
    // says which.
    if (frames < 0) return false;
    return SetPositionFrames(handle, frames);
}

bool Play(Handle handle) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    // Without a started output there is nothing to play into, so the stream's state is left
    // untouched.
    if (!IsOutputStarted()) return Fail(kErrorInit);
    {
        std::lock_guard lock(stream->mutex);
        // The stream decides whether it can resume; a false result leaves its own error.
        if (!stream->play()) return false;
    }
    // Wakes the output thread after the stream lock has been released, so it can refill the
    // resumed stream at once.
    WakeOutput();
    return true;
}

bool Pause(Handle handle) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    return stream->pause();
}

bool Stop(Handle handle) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    return stream->stop();
}

ActiveState IsActive(Handle handle) {
    auto stream = FindStream(handle);
    // kStopped is also the answer for an unknown or non-stream handle; only LastError tells these
    // apart.
    if (!stream) return ActiveState::kStopped;
    std::lock_guard lock(stream->mutex);
    return stream->state();
}

bool FlushStream(Handle handle) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    return stream->flush();
}

bool SetAttribute(Handle handle, Attribute attribute, float value) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    // Read before the stream lock is taken; the stream applies the curve to the volume it is
    // given.
    const bool logCurve = OutputLogCurve();
    std::lock_guard lock(stream->mutex);
    return stream->setAttribute(attribute, value, logCurve);
}

bool GetAttribute(Handle handle, Attribute attribute, float* value) {
    if (!value) return Fail(kErrorParam);
    Entry e;
    if (!FindEntry(handle, &e)) return false;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        return e.stream->getAttribute(attribute, value);
    }
    if (!e.source) return Fail(kErrorHandle);
    // A source answers what describes it; playback attributes belong to streams.
    std::lock_guard lock(e.source->mutex);
    // A bare source can report only rate, bitrate and VBR; volume, gain and buffer need a playing
    // stream.
    switch (attribute) {
        case Attribute::kFrequency:
            *value = float(e.source->source->sampleRate());
            return true;
        case Attribute::kBitrate:
            *value = e.source->source->bitrateKbps();
            return true;
        case Attribute::kVbr:
            *value = e.source->source->isVbr() ? 1.0f : 0.0f;
            return true;
        default:
            return Fail(kErrorNotAvailable);
    }
}

bool FreeStream(Handle handle) {
    Entry e;
    // Removing the handle first means no later lookup can reach the object while it is being torn
    // down.
    if (!RemoveEntry(handle, &e)) return false;
    if (e.stream) {
        {
            std::lock_guard lock(e.stream->mutex);
            // Marked released under the stream's mutex, the same one StartEncoder checks, before
            // the voice leaves the mixer.
            e.stream->release();
        }
        TheMixer().remove(&e.stream->voice());
        // The stream owned its source: the source's handle goes with it.
        if (e.stream->sourceHandle() != 0) {
            Entry sourceEntry;
            // The source handle is dropped only while it still refers to this stream's source
            // object.
            if (FindEntry(e.stream->sourceHandle(), &sourceEntry) &&
                sourceEntry.source == e.stream->source()) {
                RemoveEntry(e.stream->sourceHandle(), &sourceEntry);
            }
        }
        return true;
    }
    // An encoder handle freed this way closes its file just as StopEncoder does.
    if (e.encoder) e.encoder->stop();
    if (e.source) {
        // Nothing fires for a freed handle, even while a stream still reads the source.
        std::lock_guard lock(e.source->syncs->mutex);
        // Clearing the shared sync list stops all source events of this handle at once.
        e.source->syncs->list.clear();
    }
    return true;
}

std::uint32_t SetSync(Handle handle, SyncKind kind, std::function<void()> callback, bool oneTime) {
    if (!callback) return Fail(kErrorParam), 0;
    Entry e;
    if (!FindEntry(handle, &e)) return 0;
    std::shared_ptr<SourceObject> object = e.source;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        // Metadata and download events belong to the source; the end belongs to the stream.
        if (kind == SyncKind::kEnd || kind == SyncKind::kNextStarted || !e.stream->source()) {
            return e.stream->syncs().add(kind, std::move(callback), oneTime);
        }
        object = e.stream->source();
    }
    if (!object) return Fail(kErrorHandle), 0;
    // On a bare source, end-of-play events do not apply.
    if (kind == SyncKind::kEnd || kind == SyncKind::kNextStarted) {
        return Fail(kErrorNotAvailable), 0;
    }
    SourceSyncs& syncs = *object->syncs;
    std::uint32_t id = 0;
    bool runNow = false;
    {
        std::lock_guard lock(syncs.mutex);
        // A download already finished would never fire again, so its callback runs now instead.
        runNow = kind == SyncKind::kDownload && syncs.downloaded;
        if (!runNow || !oneTime) {
            // The callback is copied rather than moved because it may still be called below.
            id = syncs.list.add(kind, callback, oneTime);
        } else {
            // A one-time sync that runs at once is added and removed again only to obtain an id to
            // return.
            id = syncs.list.add(kind, callback, false);
            syncs.list.remove(id);  // a spent one-time sync still gets an id
        }
    }
    // Runs after syncs.mutex is released, because that std::mutex is not recursive and the
    // callback may itself call SetSync or RemoveSync.
    if (runNow) callback();
    return id;
}

bool RemoveSync(Handle handle, std::uint32_t sync) {
    Entry e;
    if (!FindEntry(handle, &e)) return false;
    std::shared_ptr<SourceObject> object = e.source;
    if (e.stream) {
        std::lock_guard lock(e.stream->mutex);
        // The stream's list is tried first; only on a miss is the id looked for among its source's
        // syncs.
        if (e.stream->syncs().remove(sync)) return true;
        object = e.stream->source();
    }
    if (!object) return Fail(kErrorHandle);
    std::lock_guard lock(object->syncs->mutex);
    // An id found in neither list reports kErrorHandle.
    return object->syncs->list.remove(sync) || Fail(kErrorHandle);
}

std::uint32_t AddDsp(Handle handle, int priority, DspProc proc) {
    if (!proc) return Fail(kErrorParam), 0;
    auto stream = FindStream(handle);
    if (!stream) return 0;
    std::lock_guard lock(stream->mutex);
    // Returns 0 if the stream does not accept the procedure.
    return stream->addDsp(priority, std::move(proc));
}

bool RemoveDsp(Handle handle, std::uint32_t dsp) {
    auto stream = FindStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    // An unknown effect id reports kErrorHandle.
    return stream->removeDsp(dsp) || Fail(kErrorHandle);
}

}  // namespace corvellum::engine
