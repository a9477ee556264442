// The position a tempo processor reports is the source time the listener hears, not what was
// decoded ahead: measured against what the "file:" device wrote, in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/tempo_registry.h"
#include "audio_test_tools.h"
#include "engine/engine.h"
#include "support/temp_dir.h"

namespace corvellum::test {
namespace {

constexpr int kRate = 44100;
constexpr double kMarkerPeriod = 0.5;  // source seconds between marker onsets
// Longer than what a stretcher skips or repeats at once, so no marker is lost or doubled.
constexpr double kMarkerLength = 0.1;

// A quiet 220 Hz bed with a loud 2 kHz burst at every marker: the bed shows where the audio
// stops, the bursts tell which source time plays where.
Samples MarkedSignal(double seconds) {
    const auto frames = static_cast<std::int64_t>(seconds * kRate);
    Samples out(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.1 * std::sin(2 * M_PI * 220.0 * t);
        if (std::fmod(t, kMarkerPeriod) < kMarkerLength) v += 0.6 * std::sin(2 * M_PI * 2000.0 * t);
        out[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return out;
}

// Source seconds heard at the last audible output frame. Marker onsets, counted from the
// start, give source times along the output; a stretcher moves each by a few milliseconds, and
// a loaded machine may underrun earlier on, so the median offset of the last whole few counts.
// A burst ends only where the bed is heard after it: an underrun inside a burst is silence, and
// the burst that resumes after it is the same marker, not the next.
double HeardSourceSeconds(const Samples& out, int channels, double speed) {
    const std::int64_t end = AudibleFrames(out, channels);
    std::vector<std::int64_t> onsets;
    std::int64_t loudAt = 0;
    std::int64_t bedFrames = 0;  // frames at the bed's level since the last loud one
    bool loud = false;
    const auto gap = static_cast<std::int64_t>(0.05 * kRate);  // quiet that ends a burst
    for (std::int64_t i = 0; i < end; ++i) {
        const float v = std::fabs(out[static_cast<std::size_t>(i * channels)]);
        if (v > 0.35f) {
            if (!loud) onsets.push_back(i);
            loud = true;
            loudAt = i;
            bedFrames = 0;
        } else if (loud) {
            if (v > 0.04f) ++bedFrames;
            // The bed's sine is above that level for about two thirds of its frames.
            if (i - loudAt > gap && bedFrames > gap / 3) loud = false;
        }
    }
    // The last onset may be cut by the pause; the ones before it are whole.
    if (onsets.size() < 3) return -1.0;
    const std::size_t last = onsets.size() - 1;
    const std::size_t first = last > 3 ? last - 3 : 0;
    std::vector<double> offsets;
    for (std::size_t k = first; k < last; ++k) {
        offsets.push_back(k * kMarkerPeriod - static_cast<double>(onsets[k]) / kRate * speed);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2] + static_cast<double>(end) / kRate * speed;
}

struct HeardCase {
    const char* name;
    int kind;
    float tempo;
    double playSeconds;
};

class HeardPositionTest : public ::testing::TestWithParam<HeardCase> {};

// Whether the device ran dry while it played: the bed never falls silent for 10 ms, so a
// silent stretch before the end is an underrun, after which the marker arithmetic is unsure.
bool RanDry(const Samples& out, int channels) {
    const std::int64_t end = AudibleFrames(out, channels);
    const auto run = static_cast<std::int64_t>(0.01 * kRate);
    std::int64_t quiet = 0;
    bool started = false;
    for (std::int64_t i = 0; i < end; ++i) {
        const bool silent = std::fabs(out[static_cast<std::size_t>(i * channels)]) < 0.01f;
        if (!silent) started = true;
        quiet = silent && started ? quiet + 1 : 0;
        if (quiet >= run) return true;
    }
    return false;
}

struct Measured {
    double reported = 0.0;
    Samples out;
    int channels = 0;
};

// Plays the case in real time into the "file:" device, pauses, and takes the reported position.
void PlayAndPause(const HeardCase& c, const std::filesystem::path& dir, Measured* m) {
    ASSERT_TRUE(WriteWav16(dir / "in.wav", MarkedSignal(c.playSeconds * 2 + 5), 1, kRate));
    engine::OutputConfig config;  // real time, the default buffer length
    config.sampleRate = kRate;
    ASSERT_TRUE(engine::InitOutputByName("file:" + (dir / "out.wav").string(), config))
        << engine::LastError();
    const engine::Handle source = engine::CreateFileSource((dir / "in.wav").string(), 0);
    ASSERT_NE(source, 0u) << engine::LastError();
    const TempoStream stream = OpenTempoStream(source, float(kRate), c.kind, c.tempo, 0.0f);
    ASSERT_NE(stream.stream, 0u);
    ASSERT_EQ(stream.kind, c.kind);
    TempoProcessor* processor = CurrentTempoProcessor();
    ASSERT_NE(processor, nullptr);

    ASSERT_TRUE(engine::Play(stream.stream));
    std::this_thread::sleep_for(std::chrono::duration<double>(c.playSeconds));
    // Paused, what was heard stays put: the report and the file must then agree.
    ASSERT_TRUE(engine::Pause(stream.stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m->reported = processor->positionSeconds();
    DiscardTempoProcessor();
    if (stream.kind != 0) engine::FreeStream(source);
    engine::FreeOutput();

    int rate = 0;
    ASSERT_TRUE(ReadWav(dir / "out.wav", &m->out, &m->channels, &rate));
    ASSERT_EQ(rate, kRate);
}

TEST_P(HeardPositionTest, ReportedPositionIsWhatTheFileHolds) {
    const HeardCase& c = GetParam();
    const double speed = 1.0 + c.tempo / 100.0;
    // A machine too busy to feed the device in time leaves gaps that blur what was heard where;
    // such a take is played again.
    for (int take = 0; take < 3; ++take) {
        TempDir dir;
        Measured m;
        PlayAndPause(c, dir.path(), &m);
        if (HasFatalFailure()) return;
        if (RanDry(m.out, m.channels)) continue;
        const double heard = HeardSourceSeconds(m.out, m.channels, speed);
        // Several seconds of source went by, so a failed marker count shows.
        ASSERT_GT(heard, c.playSeconds * speed * 0.8);
        EXPECT_NEAR(m.reported, heard, 0.05);
        return;
    }
    GTEST_SKIP()
        << "the device ran dry in every take: the machine is too busy to play in real time";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeardPositionTest,
    ::testing::Values(HeardCase{"SoundTouchFaster", kTempoSoundTouch, 50.0f, 10.0},
                      HeardCase{"SoundTouchSlower", kTempoSoundTouch, -30.0f, 3.0},
                      HeardCase{"SpeedyFaster", kTempoSpeedy, 50.0f, 3.0},
                      HeardCase{"SignalsmithFaster", kTempoSignalsmith, 50.0f, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvellum::test
