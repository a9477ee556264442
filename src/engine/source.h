// A decoding source: interleaved float frames from a file, a URL, a synthesiser or a procedure.
// New kinds (network, MIDI) derive from Source; streams and the API only use this interface.
// A Source is not thread-safe by itself; SourceObject pairs it with the lock that guards it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/sync_list.h"

namespace corvellum::engine {

class Source {
  public:
    virtual ~Source() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // The channels of the stream as coded, before any downmix (what a listener is told).
    virtual int codedChannels() const { return channels(); }
    // Frames written, 0 at the end, -1 on error (LastError set).
    virtual int read(float* out, int frames) = 0;
    // Frame index of the next frame read returns.
    virtual std::int64_t position() const = 0;
    // -1 when unknown.
    virtual std::int64_t lengthFrames() const { return -1; }
    // Exact seek; drops what was decoded ahead.
    virtual bool seek(std::int64_t /*frame*/) { return Fail(kErrorNotAvailable); }
    virtual float bitrateKbps() const { return 0.0f; }
    virtual bool isVbr() const { return false; }
    virtual std::string codecName() const { return {}; }
    virtual std::string containerName() const { return {}; }
    virtual bool tagBytes(TagKind /*kind*/, std::string* /*bytes*/) const { return false; }
    virtual bool tagList(TagKind /*kind*/, std::vector<std::string>* /*items*/) const {
        return false;
    }
    virtual bool chapterList(std::vector<ChapterMark>* /*chapters*/) const { return false; }
    // True while a read that returned 0 means "nothing yet" rather than the end (a network
    // source still buffering).
    virtual bool waiting() const { return false; }
    // Receives the source's own events (metadata changed, download finished). Sources that
    // have none ignore it. May be called on any engine thread.
    virtual void setNotifier(std::function<void(SyncKind)> /*notify*/) {}
};

// Syncs set on a source itself: fired by the source's own threads, so they have their own lock.
struct SourceSyncs {
    std::mutex mutex;
    SyncList list;
    bool downloaded = false;  // kDownload has happened: a later kDownload sync runs at once
    // Runs the callbacks due for `kind` outside the lock.
    void fire(SyncKind kind) {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex);
            if (kind == SyncKind::kDownload) downloaded = true;
            list.collect(kind, &due);
        }
        for (auto& callback : due) callback();
    }
};

struct SourceObject {
    std::mutex mutex;
    std::unique_ptr<Source> source;
    std::shared_ptr<SourceSyncs> syncs = std::make_shared<SourceSyncs>();
};

// Wraps a new source into its object and connects its events to the object's syncs.
std::shared_ptr<SourceObject> MakeSourceObject(std::unique_ptr<Source> source);

}  // namespace corvellum::engine
