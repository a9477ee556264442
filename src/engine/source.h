// A decoding source: interleaved float frames from a file, a URL, a synthesiser or a procedure.
// New kinds (network, MIDI) derive from Source; streams and the API only use this interface.
// A Source is not thread-safe by itself; SourceObject pairs it with the lock that guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/errors.h"

namespace corvellum::engine {

class Source {
  public:
    virtual ~Source() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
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
};

struct SourceObject {
    std::mutex mutex;
    std::unique_ptr<Source> source;
};

}  // namespace corvellum::engine
