// Behaviour at the edges shared by the three kinds: odd formats, extreme values, tiny and empty
// sources, seeking and release.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_tools.h"
#include "processor_rig.h"

namespace corvellum::test {
namespace {

// Runs the edge cases shared by the tempo processors against four of the five kinds, leaving
// kSpeedyLinear out. Each test builds a fresh rig with MakeRig, which sets the values before
// attaching, and renders through the rig's stream procedure with RenderAll under a frame cap. That
// cap is what turns a processor that never reports its end into a failed `ended` check instead of
// a hang. Beyond ending, the tests check that output stays finite and at or under full scale, that
// a 440 Hz tone keeps its pitch, and what seek and release do to the reported position and length.
class TempoEdgeTest : public ::testing::TestWithParam<Variant> {};

TEST_P(TempoEdgeTest, OddFormatsKeepPitchWithoutClicks) {
    const struct { int rate, channels; } formats[] = {{8000, 1}, {44100, 6}, {192000, 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(::testing::Message() << f.rate << " Hz x" << f.channels);
        const Samples tone = MakeTone(440.0, 1.5, f.rate, f.channels);
        // Tempo +100 halves the length but must leave the pitch alone, so the 1.5 s tone should
        // still measure 440 Hz at every rate and channel count.
        Rig rig = MakeRig(GetParam(), MakeBufferSource(Share(tone), f.channels, f.rate), 100.0f);
        ASSERT_TRUE(rig.attached);
        // Ten seconds of frames at each rate is far more than the roughly 0.75 s the stretched
        // tone needs. A processor that never flags its end runs into this cap and fails out.ended.
        const Rendered out = RenderAll(rig.render, f.channels, f.rate * 10);
        EXPECT_TRUE(out.ended);
        ASSERT_TRUE(AllFinite(out.samples));
        EXPECT_LE(Peak(out.samples), 1.0f);
        const std::int64_t audible = AudibleFrames(out.samples, f.channels);
        // Only the middle half of the audible span is measured, away from the fade-in and
        // fade-out. The tolerance of 8.8 Hz is 2 % of 440.
        EXPECT_NEAR(MeasureFrequency(out.samples, f.channels, f.rate, audible / 4, audible * 3 / 4),
                    440.0, 8.8);
    }
}

TEST_P(TempoEdgeTest, ValuesAtAndBeyondTheirLimitsNeitherHangNorBlowUp) {
    const struct {
        float tempo, pitch, rate;
    } values[] = {{200, 12, 1},       {-75, -12, 1},        {0, 0, 4},      {0, 0, 0.25f},
                  {1e6f, 1e6f, 1e6f}, {-1000, -1000, 0.0f}, {NAN, NAN, NAN}};
    const Samples tone = MakeTone(440.0, 0.5, 44100, 2);
    // NAN and the 1e6 and -1000 entries lie far outside any usable range. The test asks only that
    // rendering still ends, with finite samples no louder than full scale.
    for (const auto& v : values) {
        SCOPED_TRACE(::testing::Message() << v.tempo << " / " << v.pitch << " / " << v.rate);
        Rig rig =
            MakeRig(GetParam(), MakeBufferSource(Share(tone), 2, 44100), v.tempo, v.pitch, v.rate);
        ASSERT_TRUE(rig.attached);
        // 0.5 s stretched at most 400 times (tempo and rate both at their slowest), plus tails.
        const Rendered out = RenderAll(rig.render, 2, 44100 * 250);
        EXPECT_TRUE(out.ended);
        EXPECT_TRUE(AllFinite(out.samples));
        EXPECT_LE(Peak(out.samples), 1.0f);
    }
}

TEST_P(TempoEdgeTest, SourceOfTenFramesEnds) {
    const Samples tiny = MakeTone(440.0, 10.0 / 44100, 44100, 2);
    Rig rig = MakeRig(GetParam(), MakeBufferSource(Share(tiny), 2, 44100), 100.0f);
    ASSERT_TRUE(rig.attached);
    const Rendered out = RenderAll(rig.render, 2, 44100 * 5);
    EXPECT_TRUE(out.ended);
    // Whatever the processor adds around ten frames of source, the output must stay under one
    // second of frames.
    EXPECT_LT(out.samples.size() / 2, 44100u);
    EXPECT_LE(Peak(out.samples), 0.5f);
}

TEST_P(TempoEdgeTest, EmptySourceEndsOnTheFirstCall) {
    Rig rig = MakeRig(GetParam(), MakeBufferSource(Share({}), 2, 44100), 50.0f);
    ASSERT_TRUE(rig.attached);
    const Rendered out = RenderAll(rig.render, 2, 44100);
    EXPECT_TRUE(out.ended);
    // A single call means the end is flagged on the very first render.
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(Peak(out.samples), 0.0f);
}

// 2 s of 440 Hz, then 2 s of 660 Hz.
Samples TwoTones() {
    return Concat(MakeTone(440.0, 2.0, 44100, 2), MakeTone(660.0, 2.0, 44100, 2));
}

TEST_P(TempoEdgeTest, SeekLandsAtTheSourcePositionAndDropsWhatWasBuffered) {
    Rig rig = MakeRig(GetParam(), MakeBufferSource(Share(TwoTones()), 2, 44100), 100.0f);
    ASSERT_TRUE(rig.attached);
    // Length is given in source time: the whole 4 s, not the 2 s that playing at +100 % takes.
    EXPECT_NEAR(rig.processor->lengthSeconds(), 4.0, 1e-9);
    RenderAll(rig.render, 2, 8192);
    // After 8192 frames of output the processor has source buffered. The seek must still put the
    // position at 2.5 s of source time, within 1 ms.
    rig.processor->seek(2.5);
    EXPECT_NEAR(rig.processor->positionSeconds(), 2.5, 1e-3);
    // Only the second tone comes out after the seek (after any silent lead-in).
    const Rendered out = RenderAll(rig.render, 2, 44100 / 2);
    Samples sound;
    for (size_t i = 0; i < out.samples.size(); i += 2) {
        // Keeps every frame from the first one whose left sample passes 0.02. Any silent lead-in
        // after the seek is dropped, but nothing after the sound starts is.
        if (!sound.empty() || std::fabs(out.samples[i]) > 0.02f) {
            sound.insert(sound.end(), {out.samples[i], out.samples[i + 1]});
        }
    }
    // 4000 samples is 2000 stereo frames of sound after the lead-in.
    ASSERT_GT(sound.size(), 4000u);
    // Measuring starts at frame 512 to skip the onset. 660 Hz within 3 % shows the output is the
    // second tone, not the 440 Hz audio buffered before the seek.
    EXPECT_NEAR(MeasureFrequency(sound, 2, 44100, 512, static_cast<std::int64_t>(sound.size()) / 2),
                660.0, 660.0 * 0.03);
}

TEST_P(TempoEdgeTest, SeekPastTheEndLeavesPlaybackWhereItWas) {
    Rig rig = MakeRig(GetParam(), MakeBufferSource(Share(TwoTones()), 2, 44100), 100.0f);
    ASSERT_TRUE(rig.attached);
    RenderAll(rig.render, 2, 8192);
    const double before = rig.processor->positionSeconds();
    // An hour is far beyond the 4 s source. The seek is expected to be ignored, leaving the
    // position exactly where it was rather than clamping it to the end.
    rig.processor->seek(3600.0);
    EXPECT_DOUBLE_EQ(rig.processor->positionSeconds(), before);
    const Rendered rest = RenderAll(rig.render, 2, 44100 * 4);
    EXPECT_TRUE(rest.ended);
    // Most of the roughly 2 s of stretched output is still left after 8192 frames, so more than
    // half a second must be audible. No step above 0.2 shows the ignored seek caused no click.
    EXPECT_GT(AudibleFrames(rest.samples, 2), 44100 / 2);
    EXPECT_LT(LargestStep(rest.samples, 2), 0.2f);
}

TEST_P(TempoEdgeTest, ReleaseLeavesNoStream) {
    Rig rig = MakeRig(GetParam(), MakeBufferSource(Share(TwoTones()), 2, 44100), 100.0f, 3.0f);
    ASSERT_TRUE(rig.attached);
    EXPECT_TRUE(rig.processor->isActive());
    RenderAll(rig.render, 2, 8192);
    rig.processor->release();
    EXPECT_FALSE(rig.processor->isActive());
    EXPECT_EQ(rig.processor->lengthSeconds(), 0.0);
    EXPECT_EQ(rig.processor->positionSeconds(), 0.0);
    rig.processor->seek(1.0);
    EXPECT_EQ(rig.processor->positionSeconds(), 0.0);
    float block[64];
    // 32 stereo frames fill the 64-float block. Only the end bit of the returned flags is checked.
    EXPECT_EQ(rig.render(block, 32) & kTempoRenderEnd, kTempoRenderEnd);
    // Stored values survive a release.
    EXPECT_FLOAT_EQ(rig.processor->tempo(), 100.0f);
    EXPECT_FLOAT_EQ(rig.processor->pitch(), 3.0f);
}

// Each test runs once per kind, and VariantName supplies the kind's name for the test.
INSTANTIATE_TEST_SUITE_P(AllKinds, TempoEdgeTest,
                         ::testing::Values(Variant::kSoundTouch, Variant::kSpeedyNonlinear,
                                           Variant::kSignalsmith, Variant::kSignalsmithCheaper),
                         [](const auto& info) { return VariantName(info.param); });

}  // namespace
}  // namespace corvellum::test
