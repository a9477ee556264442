// The few engine calls the tempo processors make, in one place.
#pragma once

#include <cstdint>
#include <functional>

#include "audio/tempo_source.h"

namespace corvellum {

// A source over an engine decoding stream; invalid when its information cannot be read.
TempoSource EngineTempoSource(std::uint32_t source);
// A playing stream whose samples come from render (which may OR kTempoRenderEnd into its
// result); 0 on failure.
std::uint32_t CreateTempoOutputStream(int sampleRate, int channels,
                                      std::function<int(float* out, int frames)> render);
void FreeTempoOutputStream(std::uint32_t stream);
// Frames the output stream produced that are not heard yet (its buffer and the device's).
std::int64_t UnheardOutputFrames(std::uint32_t stream);
// Queues render behind a playing stream, which continues with it when its own render ends.
bool QueueTempoContinuation(std::uint32_t playing, int sampleRate, int channels,
                            std::function<int(float* out, int frames)> render);
void FreeEngineSource(std::uint32_t source);

}  // namespace corvellum
