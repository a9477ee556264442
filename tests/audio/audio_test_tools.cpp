/*
 * Builds test signals, measures what the processors return, drives a render callback and moves
 * samples to and from WAV files. Every function works on interleaved floats, where channel c of
 * frame i sits at i*channels+c. RenderAll reads the frame count from the callback's return value
 * with the kTempoRenderEnd bit masked out, and stops once that bit is set. The WAV writer produces
 * a 44-byte header followed by 16-bit PCM. The reader walks the file chunk by chunk and accepts
 * 16-bit PCM or raw 32-bit floats.
 */
#include "audio_test_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

#include "audio/tempo_source.h"

namespace corvellum::test {

Samples MakeTone(double hz, double seconds, int sampleRate, int channels) {
    // The frame count is truncated: 0.5 s at 44100 gives 22050 frames.
    const auto frames = static_cast<std::int64_t>(seconds * sampleRate);
    Samples out(static_cast<size_t>(frames) * channels);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / sampleRate));
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = v;
    }
    return out;
}

// a is taken by value, so a caller can move its vector in and no copy is made.
Samples Concat(Samples a, const Samples& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::shared_ptr<const Samples> Share(Samples samples) {
    return std::make_shared<const Samples>(std::move(samples));
}

double MeasureFrequency(const Samples& samples, int channels, int sampleRate, std::int64_t from,
                        std::int64_t to) {
    const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / channels;
    // from starts at 1 at the earliest, because each step reads the frame before it; to is held
    // within [from, frames].
    from = std::clamp<std::int64_t>(from, 1, frames);
    to = std::clamp<std::int64_t>(to, from, frames);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const float a = samples[static_cast<size_t>(i - 1) * channels];
        const float b = samples[static_cast<size_t>(i) * channels];
        if (a < 0.0f && b >= 0.0f) {
            // The crossing point is interpolated linearly between the two frames. With a = -0.2
            // and b = 0.6 it lies a quarter of the way past frame i-1.
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // Whole periods between the first and last crossing. Example: crossings at frames 0, 100 and
    // 200 give 2 * 44100 / 200 = 441 Hz.
    return (crossings - 1) * static_cast<double>(sampleRate) / (last - first);
}

std::int64_t AudibleFrames(const Samples& samples, int channels, float threshold) {
    for (std::int64_t i = static_cast<std::int64_t>(samples.size()) - 1; i >= 0; --i) {
        // The scan runs backwards over every sample of every channel, and the sample index is
        // turned into a frame count. With 2 channels and a last loud sample at index 9, the result
        // is frame 4 + 1 = 5. An empty or all-quiet buffer gives 0.
        if (std::fabs(samples[static_cast<size_t>(i)]) > threshold) return i / channels + 1;
    }
    return 0;
}

float Peak(const Samples& samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

float LargestStep(const Samples& samples, int channels) {
    float step = 0.0f;
    // Each sample is compared with the same channel one frame earlier, so the scan starts at index
    // channels.
    for (size_t i = channels; i < samples.size(); ++i) {
        step = std::max(step, std::fabs(samples[i] - samples[i - channels]));
    }
    return step;
}

bool AllFinite(const Samples& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); });
}

Rendered RenderAll(const std::function<int(float*, int)>& render, int channels,
                   std::int64_t maxFrames, int blockFrames) {
    Rendered result;
    Samples block(static_cast<size_t>(blockFrames) * channels);
    // The limit is checked before each call, so the output can overshoot maxFrames by less than
    // one block.
    while (static_cast<std::int64_t>(result.samples.size()) / channels < maxFrames) {
        const int r = render(block.data(), blockFrames);
        ++result.calls;
        const int frames = r & ~kTempoRenderEnd;
        // Frames that arrive together with the end flag are kept before the loop stops.
        result.samples.insert(result.samples.end(), block.begin(),
                              block.begin() + static_cast<std::ptrdiff_t>(frames) * channels);
        if (r & kTempoRenderEnd) {
            result.ended = true;
            break;
        }
    }
    return result;
}

namespace {
// Both helpers write the value's bytes in host order; WAV fields are little-endian.
void Put16(std::ofstream& out, std::uint16_t v) {
    out.write(reinterpret_cast<char*>(&v), 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    out.write(reinterpret_cast<char*>(&v), 4);
}
}  // namespace

bool WriteWav16(const std::filesystem::path& file, const Samples& samples, int channels,
                int sampleRate) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // 36 is the "WAVE" tag (4), the fmt chunk (24) and the data header (8). One second of stereo
    // at 44100 gives 176400 data bytes and a size of 176436.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt body with format 1, which is integer PCM.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(channels));
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float v : samples) {
        // Values are clamped, scaled by 32767 and rounded half away from zero, so 0.5 becomes
        // 16384.
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
        out.write(reinterpret_cast<const char*>(&s), 2);
    }
    // True only when the open and every write succeeded.
    return static_cast<bool>(out);
}

bool ReadWav(const std::filesystem::path& file, Samples* samples, int* channels, int* sampleRate) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The form type at bytes 8 to 11 is not checked; chunks are read from byte 12 on.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
    auto u16 = [&](size_t at) {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    auto u32 = [&](size_t at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    int bits = 0;
    *channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        // Each chunk begins with a 4-byte id and a 4-byte size.
        const std::uint32_t size = u32(at + 4);
        // Streams written while still open may carry a size of 0 or too big: take the rest.
        const size_t body =
            std::min<size_t>(size == 0 ? bytes.size() : size, bytes.size() - (at + 8));
        // In the fmt body, channels sit at offset 2, the rate at offset 4 and the bit depth at
        // offset 14.
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && body >= 16) {
            *channels = u16(at + 10);
            *sampleRate = static_cast<int>(u32(at + 12));
            bits = u16(at + 22);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            // A data chunk is read only when a usable fmt chunk came before it.
            if (*channels <= 0 || (bits != 16 && bits != 32)) return false;
            // Any trailing bytes short of a whole sample are dropped.
            samples->resize(body / (bits / 8));
            for (size_t i = 0; i < samples->size(); ++i) {
                if (bits == 16) {
                    (*samples)[i] = static_cast<std::int16_t>(u16(at + 8 + 2 * i)) / 32768.0f;
                } else {
                    // 32-bit data is copied as raw floats, with no scaling.
                    std::memcpy(&(*samples)[i], bytes.data() + at + 8 + 4 * i, 4);
                }
            }
            return true;
        }
        // Chunks are padded to an even length: a 17-byte body puts the next chunk at at + 26.
        at += 8 + body + (body & 1);
    }
    // A file with no data chunk fails.
    return false;
}

}  // namespace corvellum::test
