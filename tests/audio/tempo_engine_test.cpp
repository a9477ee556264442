// End to end: a file source through a tempo processor into the engine's "file:" device.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/tempo_registry.h"
#include "audio_test_tools.h"
#include "engine/engine.h"
#include "support/temp_dir.h"

namespace corvellum::test {
namespace {

// Writes a two-second 440 Hz WAV, plays it through the engine into its "file:" output and reads
// the result back to check length and pitch for each case. OpenTempoStream builds the processor of
// the requested kind over the engine's file source. Rate is applied afterwards as the stream's
// frequency attribute. The end of the test keeps a fixed order before reading the WAV back: wait
// for the stream to stop, discard the processor, free the source unless kind 0 already did, then
// free the output.
struct EngineCase {
    const char* name;
    int kind;
    float tempo, rate;
    double hz, lengthScale;
};

class TempoEngineTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(TempoEngineTest, PlaysThroughTheFileDevice) {
    const EngineCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(WriteWav16(dir / "in.wav", MakeTone(440.0, 2.0, 44100, 2), 2, 44100));
    engine::OutputConfig config;
    // Asks the output to run as fast as it can rather than in real time, which keeps the 20 s
    // deadline below ample.
    config.fastAsPossible = true;
    ASSERT_TRUE(engine::InitOutputByName("file:" + (dir / "out.wav").string(), config))
        << engine::LastError();

    const engine::Handle source = engine::CreateFileSource((dir / "in.wav").string(), 0);
    ASSERT_NE(source, 0u) << engine::LastError();
    const TempoStream stream = OpenTempoStream(source, 44100.0f, c.kind, c.tempo, 0.0f);
    ASSERT_NE(stream.stream, 0u);
    EXPECT_EQ(stream.kind, c.kind);
    if (c.rate != 1.0f) {
        // Rate 2 becomes a frequency of 88200 Hz. The 44.1 kHz stream then plays twice as fast,
        // which doubles the tone to 880 Hz.
        ASSERT_TRUE(
            engine::SetAttribute(stream.stream, engine::Attribute::kFrequency, c.rate * 44100.0f));
    }
    ASSERT_TRUE(engine::Play(stream.stream));
    // Polls every 10 ms until the stream stops, giving up after 20 s. A stream that never ends
    // then fails the check below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine::IsActive(stream.stream) != engine::ActiveState::kStopped &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(engine::IsActive(stream.stream), engine::ActiveState::kStopped);
    DiscardTempoProcessor();
    if (stream.kind != 0) engine::FreeStream(source);  // kind 0 freed it with its stream
    engine::FreeOutput();

    Samples out;
    int channels = 0, rate = 0;
    ASSERT_TRUE(ReadWav(dir / "out.wav", &out, &channels, &rate));
    ASSERT_EQ(channels, 2);
    const std::int64_t audible = AudibleFrames(out, channels);
    // 88200 frames is the 2 s source. 6000 frames, about 0.14 s, is the slack allowed for the
    // stretched length.
    EXPECT_NEAR(static_cast<double>(audible), 88200 * c.lengthScale, 6000.0);
    EXPECT_NEAR(MeasureFrequency(out, channels, rate, audible / 4, audible * 3 / 4), c.hz,
                c.hz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TempoEngineTest,
    ::testing::Values(EngineCase{"SoundTouchTempo", 0, 100.0f, 1.0f, 440.0, 0.5},
                      EngineCase{"SoundTouchRate", 0, 0.0f, 2.0f, 880.0, 0.5},
                      EngineCase{"SpeedyTempo", 1, 100.0f, 1.0f, 440.0, 0.5},
                      EngineCase{"SignalsmithTempo", 2, 100.0f, 1.0f, 440.0, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvellum::test
