/*
 * Wraps shared in-memory interleaved samples as a TempoSource. The read, seek and position
 * callbacks all share one cursor, so every copy of the source moves together.
 */
#include <algorithm>
#include <cstring>

#include "audio/tempo_source.h"

namespace corvellum {

TempoSource MakeBufferSource(std::shared_ptr<const std::vector<float>> samples, int channels,
                             int sampleRate) {
    TempoSource source;
    if (!samples || channels <= 0 || sampleRate <= 0) return source;
    source.sampleRate = sampleRate;
    source.channels = channels;
    auto cursor = std::make_shared<std::int64_t>(0);
    // A trailing partial frame is ignored: 7 samples over 2 channels give 3 frames.
    const std::int64_t total = static_cast<std::int64_t>(samples->size()) / channels;
    source.read = [samples, channels, cursor, total](float* out, int frames) -> int {
        if (frames <= 0) return 0;
        // The read is limited to what is left: with the cursor at 3 of 5 frames, a request for 4
        // copies 2. At the end it returns 0.
        const std::int64_t n = std::min<std::int64_t>(frames, total - *cursor);
        if (n <= 0) return 0;
        std::memcpy(out, samples->data() + *cursor * channels, sizeof(float) * n * channels);
        *cursor += n;
        return static_cast<int>(n);
    };
    source.seek = [cursor, total](std::int64_t frame) {
        // Like the engine's sources: a position past the end is refused.
        if (frame < 0 || frame > total) return false;
        *cursor = frame;
        return true;
    };
    source.position = [cursor] { return *cursor; };
    source.length = [total] { return total; };
    return source;
}

}  // namespace corvellum
