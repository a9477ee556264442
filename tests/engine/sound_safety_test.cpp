// The mixer's safety and smoothness at the device: the master limiter, non-finite samples,
// volume changes heard within a period, and fades at pause, flush and stop.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>

#include "engine/mixer.h"
#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;
using corvellum::test::MakeTone;

// A stream of a constant `level` on both channels for as long as it plays.
Handle Constant(float level) {
    return CreateProcStream(44100, 2, [level](float* out, int frames) {
        std::fill(out, out + frames * 2, level);
        return frames;
    });
}

float Peak(const Audio& a) {
    float p = 0.0f;
    for (float x : a.samples) p = std::max(p, std::fabs(x));
    return p;
}

std::size_t FirstFrameAbove(const Audio& a, float level, std::size_t from = 0) {
    for (std::size_t f = from; f < a.frames(); ++f) {
        if (std::fabs(a.samples[2 * f]) > level) return f;
    }
    return a.frames();
}

// The largest change between neighbouring frames of the left channel from `from` on, and where.
struct Step {
    float size = 0.0f;
    std::size_t at = 0;
    float before = 0.0f, after = 0.0f;
};
Step WorstStep(const Audio& a, std::size_t from) {
    Step worst;
    for (std::size_t f = from + 1; f < a.frames(); ++f) {
        const float d = std::fabs(a.samples[2 * f] - a.samples[2 * f - 2]);
        if (d > worst.size) worst = {d, f - from, a.samples[2 * f - 2], a.samples[2 * f]};
    }
    return worst;
}

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << s.size << " at frame " << s.at << " after the first sound (" << s.before
              << " then " << s.after << ")";
}

TEST_F(EngineTest, DecodedNanAndInfinityBecomeSilenceAndTheRestPassesUntouched) {
    Audio tone = MakeTone(1000, 0.5, 44100, 2);
    for (std::size_t i = 1000; i < tone.samples.size(); i += 977) {
        tone.samples[i] = (i / 977) % 2 ? std::numeric_limits<float>::quiet_NaN()
                                        : -std::numeric_limits<float>::infinity();
    }
    auto wav = writeWav("poisoned.wav", tone);
    StartFileOutput();
    Handle stream = CreateSourceStream(CreateFileSource(wav.string(), 0));
    ASSERT_NE(stream, 0u) << LastError();
    ASSERT_TRUE(Play(stream));
    ASSERT_TRUE(WaitUntilStopped(stream));
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    ASSERT_EQ(out.samples.size(), tone.samples.size());
    for (std::size_t i = 0; i < tone.samples.size(); ++i) {
        // Below -1 dBFS the limiter leaves every sample as decoded.
        const float expected = std::isfinite(tone.samples[i]) ? tone.samples[i] : 0.0f;
        ASSERT_EQ(out.samples[i], expected) << i;
    }
}

TEST_F(EngineTest, LimiterKeepsSeveralAmplifiedStreamsBelowFullScale) {
    StartFileOutput();
    const auto square = [](float* out, int frames, std::int64_t* at) {
        for (int i = 0; i < frames; ++i, ++*at)
            out[2 * i] = out[2 * i + 1] = (*at / 50) % 2 ? 0.9f : -0.9f;
        return *at >= 44100 ? (frames | kProcEnd) : frames;
    };
    Handle streams[3];
    for (Handle& s : streams) {
        auto at = std::make_shared<std::int64_t>(0);
        s = CreateProcStream(44100, 2, [=](float* out, int n) { return square(out, n, at.get()); });
        ASSERT_NE(s, 0u);
        ASSERT_TRUE(SetAttribute(s, Attribute::kVolume, 10.0f));  // the attribute's top
        ASSERT_TRUE(SetAttribute(s, Attribute::kGain, 4.0f));
        float gain = 0;
        ASSERT_TRUE(GetAttribute(s, Attribute::kGain, &gain));
        EXPECT_EQ(gain, 4.0f);
    }
    EXPECT_FALSE(SetAttribute(streams[0], Attribute::kGain, 4.5f));
    for (Handle s : streams) ASSERT_TRUE(Play(s));
    for (Handle s : streams) ASSERT_TRUE(WaitUntilStopped(s));
    for (Handle s : streams) FreeStream(s);
    const Audio out = StopAndReadOutput();
    ASSERT_GE(out.frames(), 44100u);
    // Three streams at +12 dB (a 10.8 full-scale sum) come out just under full scale.
    EXPECT_LE(Peak(out), kLimiterCeiling);
    EXPECT_GT(Peak(out), 0.95f);
}

// In real time, a volume change shows in the written file one device period (10 ms ticks) and
// one ramp after the position heard at the call, not a buffer (200 ms) later; the ramp has no
// step.
TEST_F(EngineTest, VolumeChangeIsHeardWithinOnePeriodAndRamped) {
    StartFileOutput(false);
    Handle stream = Constant(0.4f);
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::int64_t heard = GetPositionFrames(stream);
    ASSERT_TRUE(SetAttribute(stream, Attribute::kGain, 0.5f));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    const std::size_t start = FirstFrameAbove(out, 0.0f);
    ASSERT_LT(start, out.frames());
    std::size_t change = start;
    while (change < out.frames() && out.samples[2 * change] > 0.39999f) ++change;
    ASSERT_LT(change, out.frames());
    const auto at = std::int64_t(change - start);
    EXPECT_GE(at, heard - 441);
    EXPECT_LE(at, heard + 2 * 441 + std::int64_t(kGainRampFrames));
    // The ramp reaches 0.2 and each step on the way is a fraction of the change.
    EXPECT_NEAR(out.samples[2 * (change + kGainRampFrames + 10)], 0.2f, 1e-5f);
    for (std::size_t f = change; f < change + kGainRampFrames + 10; ++f)
        EXPECT_LT(std::fabs(out.samples[2 * f + 2] - out.samples[2 * f]),
                  0.2f / kGainRampFrames * 1.01f + 1e-6f)
            << f;
}

// Pause, resume, flush and stop each fade out and back in: from the first sound to the end, no
// two neighbouring samples differ by more than a ramp step.
TEST_F(EngineTest, PauseFlushAndStopFadeInsteadOfClicking) {
    StartFileOutput(false);
    Handle stream = Constant(0.5f);
    ASSERT_TRUE(Play(stream));
    const auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    wait();
    ASSERT_TRUE(Pause(stream));
    wait();
    ASSERT_TRUE(Play(stream));
    wait();
    ASSERT_TRUE(FlushStream(stream));
    wait();
    ASSERT_TRUE(Stop(stream));
    wait();
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    const std::size_t start = FirstFrameAbove(out, 0.0f);
    ASSERT_LT(start + 44100 / 2, out.frames());
    // A stretch of silence during the pause, and sound again after it.
    std::size_t silent = 0;
    for (std::size_t f = start; f < out.frames(); ++f) silent += out.samples[2 * f] == 0.0f;
    EXPECT_GT(silent, 44100u / 20);
    EXPECT_LT(FirstFrameAbove(out, 0.49f, start + 44100 / 5), out.frames());
    const Step worst = WorstStep(out, start);
    EXPECT_LT(worst.size, 0.5f / kGainRampFrames * 1.01f + 1e-6f) << worst;
}

// A source that runs dry for a while (a network stall) fades out when the ring empties and
// back in when data comes again; the real end of a stream is not faded.
TEST_F(EngineTest, AnUnderrunFadesOutAndBackIn) {
    StartFileOutput(false);
    auto open = std::make_shared<std::atomic<bool>>(true);
    auto pulled = std::make_shared<std::atomic<long>>(0);
    Handle stream = CreateProcStream(44100, 2, [=](float* out, int frames) {
        if (*pulled >= 44100 / 5 && !*open) return 0;
        std::fill(out, out + frames * 2, 0.5f);
        *pulled += frames;
        return frames;
    });
    open->store(false);
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(IsActive(stream), ActiveState::kStalled);
    open->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    const std::size_t start = FirstFrameAbove(out, 0.0f);
    ASSERT_LT(start + 44100 / 5, out.frames());
    // Silence in the stall, then sound again.
    EXPECT_EQ(out.samples[2 * (start + 44100 / 5 + 4410)], 0.0f);
    EXPECT_LT(FirstFrameAbove(out, 0.49f, start + 44100 / 5 + 4410), out.frames());
    const Step worst = WorstStep(out, start);
    EXPECT_LT(worst.size, 0.5f / kGainRampFrames * 1.01f + 1e-6f) << worst;
}

// A source that stalls with less than a ramp's worth of frames queued: the fade-out still takes
// a whole ramp (the last frame held past the queue), not a steeper, audible one.
TEST_F(EngineTest, AStallWithAlmostNothingQueuedStillFadesOverAWholeRamp) {
    StartFileOutput(false);
    constexpr long kQueued = 100;
    auto given = std::make_shared<std::atomic<long>>(0);
    Handle stream = CreateProcStream(44100, 2, [=](float* out, int frames) {
        const int n = int(std::min<long>(frames, kQueued - *given));
        std::fill(out, out + n * 2, 0.5f);
        *given += n;
        return n;
    });
    // The update thread queues the frames before the first period asks for them.
    for (int i = 0; i < 200 && *given < kQueued; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    FreeStream(stream);
    const Audio out = StopAndReadOutput();
    const std::size_t start = FirstFrameAbove(out, 0.0f);
    ASSERT_LT(start, out.frames());
    const Step worst = WorstStep(out, start);
    EXPECT_LT(worst.size, 0.5f / kGainRampFrames * 1.01f + 1e-6f) << worst;
    // Faded over the whole ramp: sound lasts past the queued frames.
    std::size_t sounding = 0;
    while (start + sounding < out.frames() && out.samples[2 * (start + sounding)] != 0.0f)
        ++sounding;
    EXPECT_GE(sounding + 1, kGainRampFrames);
}

// A network stream asks for a second of buffer; the output's shorter length does not cut it.
TEST_F(EngineTest, ABufferSetOnTheStreamIsKeptBeyondTheOutputLength) {
    StartFileOutput(false);  // real time, 200 ms output buffer
    auto pulled = std::make_shared<std::atomic<long>>(0);
    Handle stream = CreateProcStream(44100, 2, [pulled](float* out, int frames) {
        std::fill(out, out + frames * 2, 0.1f);
        *pulled += frames;
        return frames;
    });
    ASSERT_TRUE(SetAttribute(stream, Attribute::kBuffer, 1.0f));
    ASSERT_TRUE(Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long ahead = pulled->load() - long(GetPositionFrames(stream));
    FreeStream(stream);
    EXPECT_GT(ahead, 44100 * 9 / 10);
    EXPECT_LT(ahead, 44100 * 11 / 10 + 4096);
}

}  // namespace
}  // namespace corvellum::engine::test
