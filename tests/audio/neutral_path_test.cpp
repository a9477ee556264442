// At neutral tempo, pitch and rate the stream is the decoded audio itself; moving to and from
// a stretched tempo while playing keeps the position and leaves no gap or click.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/tempo_registry.h"
#include "audio_test_tools.h"
#include "engine/engine.h"
#include "support/temp_dir.h"

namespace corvellum::test {
namespace {

constexpr int kRate = 44100;

// A stereo signal a stretcher could not pass through unchanged: two tones, one per side,
// with a slow level change.
Samples RichSignal(double seconds) {
    const auto frames = static_cast<std::int64_t>(seconds * kRate);
    Samples out(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double level = 0.3 + 0.2 * std::sin(2 * M_PI * 0.7 * t);
        out[static_cast<std::size_t>(2 * i)] =
            static_cast<float>(level * std::sin(2 * M_PI * 330 * t));
        out[static_cast<std::size_t>(2 * i + 1)] =
            static_cast<float>(0.4 * std::sin(2 * M_PI * 523.25 * t + 0.3));
    }
    return out;
}

Samples Decode(const std::filesystem::path& file) {
    Samples all;
    const engine::Handle source = engine::CreateFileSource(file.string(), 0);
    EXPECT_NE(source, 0u) << engine::LastError();
    if (source == 0) return all;
    std::vector<float> block(4096 * 2);
    for (;;) {
        const int got = engine::ReadSource(source, block.data(), 4096);
        if (got <= 0) break;
        all.insert(all.end(), block.begin(), block.begin() + got * 2);
    }
    engine::FreeStream(source);
    return all;
}

class NeutralPathTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(WriteWav16(dir_ / "in.wav", RichSignal(3.0), 2, kRate)); }
    void TearDown() override {
        DiscardTempoProcessor();
        engine::FreeOutput();
    }

    void start(bool fast, float tempo) {
        engine::OutputConfig config;
        config.sampleRate = kRate;
        config.fastAsPossible = fast;
        ASSERT_TRUE(engine::InitOutputByName("file:" + (dir_ / "out.wav").string(), config))
            << engine::LastError();
        const engine::Handle source = engine::CreateFileSource((dir_ / "in.wav").string(), 0);
        ASSERT_NE(source, 0u) << engine::LastError();
        stream_ = OpenTempoStream(source, float(kRate), kTempoSoundTouch, tempo, 0.0f);
        ASSERT_NE(stream_.stream, 0u);
        ASSERT_TRUE(engine::Play(stream_.stream));
    }

    Samples finish() {
        DiscardTempoProcessor();
        engine::FreeOutput();
        Samples out;
        int channels = 0, rate = 0;
        EXPECT_TRUE(ReadWav(dir_ / "out.wav", &out, &channels, &rate));
        EXPECT_EQ(channels, 2);
        return out;
    }

    bool waitStopped(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (engine::IsActive(stream_.stream) == engine::ActiveState::kStopped) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir dir_;
    TempoStream stream_;
};

TEST_F(NeutralPathTest, NeutralOutputIsTheDecodedAudio) {
    const Samples decoded = Decode(dir_ / "in.wav");
    ASSERT_EQ(decoded.size(), 3u * kRate * 2);
    start(true, 0.0f);
    ASSERT_TRUE(waitStopped(20));
    const Samples out = finish();
    ASSERT_GE(out.size(), decoded.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) differing += out[i] != decoded[i];
    EXPECT_EQ(differing, 0u);
    for (std::size_t i = decoded.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
}

TEST_F(NeutralPathTest, TempoChangesWhilePlayingKeepPositionAndSound) {
    start(false, 0.0f);
    TempoProcessor* processor = CurrentTempoProcessor();
    ASSERT_NE(processor, nullptr);
    // Into the stretcher and back out, each after some playing.
    for (const float tempo : {40.0f, 0.0f, -25.0f, 0.0f}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double before = processor->positionSeconds();
        processor->setTempo(tempo);
        const double after = processor->positionSeconds();
        EXPECT_NEAR(after, before, 0.02) << "tempo " << tempo;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(engine::Pause(stream_.stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Samples out = finish();
    const std::int64_t audible = AudibleFrames(out, 2);
    ASSERT_GT(audible, kRate * 2);
    // The device may run a moment before the stream starts.
    std::int64_t first = 0;
    while (first < audible && std::fabs(out[std::size_t(first) * 2 + 1]) < 0.02f) ++first;
    // Skip the fade-in at the start and the fade-out of the pause at the end.
    out.erase(out.begin() + audible * 2 - 2 * 400, out.end());
    out.erase(out.begin(), out.begin() + (first + 400) * 2);
    // The tones move at most 0.025 a sample; a gap or a jump in the signal shows as a larger step.
    EXPECT_LT(LargestStep(out, 2), 0.05f);
    // No silence inside: every 2 ms holds sound on the right channel's steady tone (0.4). A
    // crossfade between paths a little out of phase may dip, never to silence.
    const int window = kRate / 500;
    for (std::size_t at = 0; at + window * 2 <= out.size(); at += window * 2) {
        float peak = 0.0f;
        for (int i = 0; i < window; ++i) peak = std::max(peak, std::fabs(out[at + 2 * i + 1]));
        ASSERT_GT(peak, 0.05f) << "quiet near output frame " << at / 2;
    }
}

}  // namespace
}  // namespace corvellum::test
