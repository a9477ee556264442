// An encoder tapping a playing stream after its effect chain; written on the update thread.
#pragma once

#include <sndfile.h>

#include <memory>
#include <mutex>
#include <string>

#include "engine/engine.h"

namespace corvellum::engine {

class Encoder {
  public:
    ~Encoder() { stop(); }
    // Null with LastError set when the file or the options are not usable.
    static std::unique_ptr<Encoder> Open(EncoderKind kind, const std::string& options,
                                         const std::string& pathUtf8, int sampleRate, int channels);
    void write(const float* interleaved, int frames);
    void stop();
    bool active();

  private:
    std::mutex mutex_;
    SNDFILE* file_ = nullptr;
};

// Reads the kbit/s of "--preset cbr N" (MP3) or "--bitrate N" (OGG); 0 when absent or malformed.
int EncoderBitrateOption(EncoderKind kind, const std::string& options);

}  // namespace corvellum::engine
