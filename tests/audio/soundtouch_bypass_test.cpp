// SoundTouch's plain path at neutral values: the source sample for sample, and after a stretch
// it resumes exactly at the source frame the stretched output had reached.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/tempo_source.h"
#include "audio_test_tools.h"
#include "processor_rig.h"

namespace corvellum::test {
namespace {

constexpr int kRate = 44100;
constexpr int kFadeFrames = 352;  // the processor's 8 ms crossfade at 44.1 kHz

// A stereo tone with a slow ramp on top, so no two frames are alike.
Samples UniqueFrames(int frames) {
    Samples s(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        s[2 * i] = float(0.3 * std::sin(2 * M_PI * 440 * t) + 1e-5 * i);
        s[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 660 * t) - 1e-5 * i);
    }
    return s;
}

struct StretchCase {
    float tempo, pitch, rate;
    int blockFrames;
};

class SoundTouchBypass : public ::testing::TestWithParam<StretchCase> {};

TEST_P(SoundTouchBypass, ResumesPlainAtTheStretchedPosition) {
    const StretchCase c = GetParam();
    const auto source = Share(UniqueFrames(kRate * 6));
    Rig rig = MakeRig(Variant::kSoundTouch, MakeBufferSource(source, 2, kRate));
    ASSERT_TRUE(rig.attached);
    const Rendered plain = RenderAll(rig.render, 2, kRate, c.blockFrames);
    ASSERT_GE(plain.samples.size(), std::size_t(kRate) * 2);
    EXPECT_TRUE(std::equal(plain.samples.begin(), plain.samples.end(), source->begin()));

    rig.processor->setTempo(c.tempo);
    rig.processor->setPitch(c.pitch);
    rig.processor->setRate(c.rate);
    RenderAll(rig.render, 2, kRate, c.blockFrames);
    rig.processor->setTempo(0.0f);
    rig.processor->setPitch(0.0f);
    rig.processor->setRate(1.0f);
    const auto resumeAt =
        static_cast<std::size_t>(std::llround(rig.processor->positionSeconds() * kRate));
    const Rendered back = RenderAll(rig.render, 2, kRate, c.blockFrames);
    ASSERT_GE(back.samples.size(), std::size_t(kRate) * 2);
    // After the crossfade the output is the source again, from where the stretch had got to:
    // what SoundTouch held back is played, not skipped.
    const std::size_t from = kFadeFrames * 2;
    EXPECT_TRUE(std::equal(back.samples.begin() + from, back.samples.end(),
                           source->begin() + resumeAt * 2 + from));
    EXPECT_NEAR(rig.processor->positionSeconds(),
                double(resumeAt + back.samples.size() / 2) / kRate, 1e-6);
    EXPECT_LT(LargestStep(back.samples, 2), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Stretches, SoundTouchBypass,
                         ::testing::Values(StretchCase{50.0f, 0.0f, 1.0f, 1024},
                                           StretchCase{-40.0f, 0.0f, 1.0f, 300},
                                           StretchCase{0.0f, 5.0f, 1.0f, 4096},
                                           StretchCase{0.0f, 0.0f, 1.3f, 777}));

}  // namespace
}  // namespace corvellum::test
