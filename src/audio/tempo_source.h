// What a tempo processor pulls its input from: the engine's decoding source in the player,
// an in-memory buffer in tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvellum {

// Result flag of a render call: the stream ends after the frames returned with it.
inline constexpr int kTempoRenderEnd = static_cast<int>(0x80000000u);

struct TempoSource {
    int sampleRate = 0;
    int channels = 0;
    // Interleaved float frames: the count read, 0 at the end, -1 on error.
    std::function<int(float* interleaved, int frames)> read;
    // Moves the read position to a source frame; false when the source refuses.
    std::function<bool(std::int64_t frame)> seek;
    // Read position and length in frames; -1 when unknown.
    std::function<std::int64_t()> position;
    std::function<std::int64_t()> length;
    // True while a read of 0 frames means "nothing yet" (a network source buffering), not the end.
    std::function<bool()> waiting;

    bool valid() const { return sampleRate > 0 && channels > 0 && read != nullptr; }
};

// A source over interleaved samples held in memory (shared, so copies read the same data).
TempoSource MakeBufferSource(std::shared_ptr<const std::vector<float>> samples, int channels,
                             int sampleRate);

}  // namespace corvellum
