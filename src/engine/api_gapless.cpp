// Gapless continuation of playing streams, by handle.
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/registry.h"

namespace corvellum::engine {

namespace {

// The same channel limit CreateProcStream enforces, so a queued procedure may have as many
// channels as a new procedure stream.
constexpr int kMaxChannels = 64;

std::shared_ptr<Stream> FindPlayingStream(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return nullptr;
    if (!e.stream) SetLastError(kErrorHandle);
    return e.stream;
}

}  // namespace

bool QueueNextProc(Handle handle, int sampleRate, int channels, StreamProc next) {
    // Arguments are checked before the handle is looked up, so a bad rate or channel count reports
    // kErrorParam even on an unknown handle.
    if (sampleRate <= 0 || sampleRate > 1000000 || channels <= 0 || channels > kMaxChannels ||
        !next) {
        return Fail(kErrorParam);
    }
    auto stream = FindPlayingStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    // The stream lock keeps queueing from racing the update thread's own calls on the same stream.
    return stream->queueNext(sampleRate, channels, std::move(next));
}

bool ClearQueuedProc(Handle handle) {
    auto stream = FindPlayingStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    return stream->clearQueued();
}

bool HasQueuedProc(Handle handle) {
    auto stream = FindPlayingStream(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    return stream->hasQueued();
}

}  // namespace corvellum::engine
