/*
 * Synthesises each announcement group's tone as interleaved stereo samples and plays it through
 * the engine as a procedural stream. NotesOf picks a group's notes, AnnouncementToneSamples
 * renders them one after another with linear ramps at both ends of each note, and
 * AnnouncementTonePlayer hands the finished buffer to a stream callback that copies it out block
 * by block. The player holds at most one stream handle, and play() frees any earlier one first.
 */
#include "audio/announcement_tones.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace corvellum {

namespace {

// One note of a tone; a frequency of 0 renders silence of that length, which is how the gap
// between the two download blips is made.
struct Note {
    float hz;
    int ms;
};

// Transport: one short mid blip. Volume and effects: a shorter, higher tick. Track changes: a
// rising pair. Stream titles: a falling pair. Downloads and progress: two quick high blips.
std::vector<Note> NotesOf(AnnouncementGroup group) {
    switch (group) {
        case AnnouncementGroup::kTransport:
            return {{880.0f, 70}};
        case AnnouncementGroup::kVolumeAndEffects:
            return {{1320.0f, 40}};
        case AnnouncementGroup::kTrackChanges:
            return {{523.25f, 70}, {783.99f, 90}};
        case AnnouncementGroup::kStreamTitles:
            return {{783.99f, 70}, {523.25f, 90}};
        case AnnouncementGroup::kDownloads:
            return {{1567.98f, 35}, {0.0f, 35}, {1567.98f, 35}};
        // kOther has no notes, so it renders no samples and play() returns false for it.
        case AnnouncementGroup::kOther:
            break;
    }
    return {};
}

}  // namespace

std::vector<float> AnnouncementToneSamples(AnnouncementGroup group, int sampleRate,
                                           float amplitude) {
    std::vector<float> out;
    if (sampleRate <= 0) return out;
    amplitude = std::clamp(amplitude, 0.0f, 1.0f);
    // At 44100 Hz the ramp is 44100 / 200 = 220 frames.
    const int ramp = std::max(1, sampleRate / 200);  // 5 ms
    for (const Note& note : NotesOf(group)) {
        // Example: the 70 ms transport blip at 44100 Hz gives 44100 × 70 / 1000 = 3087 frames.
        const int frames = sampleRate * note.ms / 1000;
        // The ramp never exceeds half the note, so fade-in and fade-out cannot overlap: for 3087
        // frames the edge is min(220, 1543) = 220.
        const int edge = std::min(ramp, frames / 2);
        for (int i = 0; i < frames; ++i) {
            float gain = amplitude;
            if (i < edge) gain *= static_cast<float>(i) / static_cast<float>(edge);
            if (frames - 1 - i < edge) {
                // The last frame of each note gets gain 0, so consecutive notes meet at silence.
                gain *= static_cast<float>(frames - 1 - i) / static_cast<float>(edge);
            }
            // The phase restarts at 0 with each note because i does.
            const double phase = 2.0 * std::numbers::pi * note.hz * i / sampleRate;
            const float value = note.hz > 0 ? gain * static_cast<float>(std::sin(phase)) : 0.0f;
            // The same value goes to both channels, so the tone sits in the centre.
            out.push_back(value);
            out.push_back(value);
        }
    }
    return out;
}

// Example: 80 % with music at 0.5 gives 0.5 × 0.8 × 0.5 = 0.2.
float ToneAmplitude(int percent, float musicVolume) {
    const float share = std::clamp(percent, 0, 100) / 100.0f;
    // Half of full scale at 100 %: a tone at the music's own level, not above it.
    return 0.5f * share * std::clamp(musicVolume, 0.0f, 1.0f);
}

AnnouncementTonePlayer::~AnnouncementTonePlayer() {
    stop();
}

// stop() runs first, so a new tone cuts off the one still sounding.
bool AnnouncementTonePlayer::play(AnnouncementGroup group, float amplitude) {
    stop();
    auto samples = std::make_shared<const std::vector<float>>(
        AnnouncementToneSamples(group, kToneSampleRate, amplitude));
    if (samples->empty()) return false;
    // The engine's thread owns the read position; the samples never change once made.
    auto at = std::make_shared<std::size_t>(0);
    // The lambda holds its own shared owners of the buffer and the position, so neither depends on
    // this function's locals after it returns.
    stream_ = engine::CreateProcStream(kToneSampleRate, 2, [samples, at](float* out, int frames) {
        // Frames still to play; the buffer always holds an even number of floats, so halving loses
        // nothing.
        const std::size_t left = (samples->size() - *at) / 2;
        const int n =
            static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(frames)));
        std::copy_n(samples->data() + *at, static_cast<std::size_t>(n) * 2, out);
        *at += static_cast<std::size_t>(n) * 2;
        // kProcEnd is added in the same call that copies the last frames.
        return *at >= samples->size() ? (n | engine::kProcEnd) : n;
    });
    if (stream_ == 0) return false;
    // A stream that fails to start is freed at once so no handle is left behind.
    if (!engine::Play(stream_)) {
        stop();
        return false;
    }
    return true;
}

void AnnouncementTonePlayer::stop() {
    if (stream_ != 0) engine::FreeStream(stream_);
    // Zeroing the handle makes a second stop(), such as the one in the destructor, do nothing.
    stream_ = 0;
}

}  // namespace corvellum
