// Test audio: tones and ramps, written to and read from WAV files without outside libraries,
// and a runner for the ffmpeg command-line tool (encodes fixtures in other formats).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_ffmpeg.h"

namespace corvellum::test {

struct Audio {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// A sine of `hz` at `amplitude`, the same on every channel.
Audio MakeTone(double hz, double seconds, int sampleRate = 44100, int channels = 1,
               double amplitude = 0.5);
// Sample i of frame f is f / frames (a value that tells every frame apart), the same on every
// channel; float WAV keeps it exactly.
Audio MakeRamp(std::size_t frames, int sampleRate = 44100, int channels = 1);

// 16-bit PCM when `float32` is false.
bool WriteWav(const std::filesystem::path& file, const Audio& audio, bool float32 = true);
// Reads 16-bit PCM or 32-bit float WAV; false for anything else.
bool ReadWav(const std::filesystem::path& file, Audio* audio);

// Counts rising zero crossings per second of channel 0 (a tone's frequency).
double EstimateFrequency(const Audio& audio);

}  // namespace corvellum::test
