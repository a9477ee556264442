// Signals to feed the tempo processors and measurements of what comes out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace corvellum::test {

using Samples = std::vector<float>;

// A sine of amplitude 0.5 on every channel, interleaved.
Samples MakeTone(double hz, double seconds, int sampleRate, int channels);
// Appends b to a (same channel count).
Samples Concat(Samples a, const Samples& b);
std::shared_ptr<const Samples> Share(Samples samples);

// Frequency of channel 0 over frames [from, to) from its rising zero crossings; 0 when there
// are fewer than two.
double MeasureFrequency(const Samples& samples, int channels, int sampleRate, std::int64_t from,
                        std::int64_t to);
// Frames up to and including the last one whose level on any channel exceeds threshold.
std::int64_t AudibleFrames(const Samples& samples, int channels, float threshold = 0.02f);
// Largest sample magnitude and largest jump between neighbouring samples of one channel.
float Peak(const Samples& samples);
float LargestStep(const Samples& samples, int channels);
bool AllFinite(const Samples& samples);

struct Rendered {
    Samples samples;
    bool ended = false;  // a call carried the end flag
    int calls = 0;
};
// Calls render with blocks of blockFrames until it ends or maxFrames have come out.
Rendered RenderAll(const std::function<int(float*, int)>& render, int channels,
                   std::int64_t maxFrames, int blockFrames = 1024);

// WAV files: written as 16-bit PCM; read from 16-bit PCM or 32-bit float.
bool WriteWav16(const std::filesystem::path& file, const Samples& samples, int channels,
                int sampleRate);
bool ReadWav(const std::filesystem::path& file, Samples* samples, int* channels, int* sampleRate);

}  // namespace corvellum::test
