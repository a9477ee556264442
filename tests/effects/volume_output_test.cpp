// What the volume does to the sound at the device: every setting on both paths plays at the gain
// it stands for and never louder than +12 dB, and nothing (amplification, every effect at its
// maximum) takes the output past full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/convolution_reverb.h"
#include "audio/effect_chain.h"
#include "audio/effect_params_table.h"
#include "audio/effect_volume.h"
#include "audio/spatial_engine.h"
#include "engine/engine.h"
#include "support/temp_dir.h"
#include "support/wav_audio.h"

namespace corvellum {
namespace {

constexpr int kRate = 44100;
constexpr int kSegment = kRate / 20;  // 441 Hz: exactly 100 samples a period, peaks included
// The master limiter's ceiling (-0.1 dBFS).
constexpr float kCeiling = 0.9886f;

class VolumeOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::OutputConfig config;
        config.fastAsPossible = true;
        config.bufferMs = 200;
        config.updatePeriodMs = 20;
        ASSERT_TRUE(engine::InitOutputByName("file:" + (dir / "out.wav").string(), config))
            << engine::LastError();
    }
    void TearDown() override { engine::FreeOutput(); }

    // `frames` of a 441 Hz sine at `amplitude` on the left and `right` times that on the right.
    static engine::Handle Sine(float amplitude, int frames, float right = 1.0f) {
        auto produced = std::make_shared<int>(0);
        return engine::CreateProcStream(kRate, 2, [=](float* out, int n) {
            const int count = std::min(n, frames - *produced);
            for (int i = 0; i < count; ++i) {
                const int f = *produced + i;
                out[2 * i] =
                    amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * f / 100.0));
                out[2 * i + 1] = right * out[2 * i];
            }
            *produced += count;
            return *produced >= frames ? (count | engine::kProcEnd) : count;
        });
    }

    static void PlayToEnd(engine::Handle stream) {
        ASSERT_TRUE(engine::Play(stream));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (engine::IsActive(stream) != engine::ActiveState::kStopped &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(engine::IsActive(stream), engine::ActiveState::kStopped);
        engine::FreeStream(stream);
    }

    test::Audio ReadOutput() {
        engine::FreeOutput();
        test::Audio out;
        EXPECT_TRUE(test::ReadWav(dir / "out.wav", &out));
        return out;
    }

    static float Peak(const test::Audio& a, std::size_t from, std::size_t frames) {
        float p = 0.0f;
        for (std::size_t i = from * 2; i < (from + frames) * 2 && i < a.samples.size(); ++i) {
            EXPECT_TRUE(std::isfinite(a.samples[i])) << i;
            p = std::max(p, std::fabs(a.samples[i]));
        }
        return p;
    }

    test::TempDir dir;
};

// The gain a setting stands for: the square law, on the legacy path through the engine's 60 dB
// curve below unity; never above +12 dB.
float IntendedGain(float volume, bool legacy) {
    const float square = std::min(volume * volume, 4.0f);
    if (!legacy || square >= 1.0f || square == 0.0f) return square;
    return std::pow(10.0f, (square - 1.0f) * 3.0f);
}

TEST_F(VolumeOutput, EverySettingPlaysAtItsGainOnBothPathsAndNeverAboveFullScale) {
    struct Setting {
        float amplitude;
        bool legacy;
        float volume;
    };
    std::vector<Setting> settings;
    // Quiet first, so that the limiter, idle below -1 dBFS, shows each gain exactly; then loud,
    // where the limiter must hold every setting under full scale.
    for (float amplitude : {0.02f, 0.9f}) {
        for (bool legacy : {false, true}) {
            for (int step = 0; step <= 40; ++step)
                settings.push_back({amplitude, legacy, step / 10.0f});
        }
    }
    for (const Setting& s : settings) {
        const engine::Handle stream = Sine(s.amplitude, kSegment);
        ASSERT_NE(stream, 0u);
        ApplyStreamVolume(stream, s.volume, false, s.legacy);
        PlayToEnd(stream);
    }
    const test::Audio out = ReadOutput();
    ASSERT_EQ(out.frames(), settings.size() * kSegment);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        const float peak = Peak(out, i * kSegment, kSegment);
        const float intended = s.amplitude * IntendedGain(s.volume, s.legacy);
        SCOPED_TRACE(testing::Message() << "amplitude " << s.amplitude << " legacy " << s.legacy
                                        << " volume " << s.volume);
        EXPECT_LE(peak, kCeiling);
        EXPECT_LE(peak, intended * 1.0001f + 1e-7f);
        if (s.amplitude < 0.1f) {
            EXPECT_NEAR(peak, intended, intended * 1e-3f + 1e-7f);
        } else if (s.volume >= 1.0f) {
            EXPECT_GT(peak, 0.85f);  // limited, not crushed
        }
    }
}

TEST_F(VolumeOutput, MuteIsSilentOnBothPathsAndUnmuteRestoresTheVolume) {
    for (bool legacy : {false, true}) {
        engine::Handle stream = Sine(0.5f, kSegment);
        ApplyStreamVolume(stream, 0.8f, true, legacy);
        PlayToEnd(stream);
        // A stale value left by the other path would show here.
        stream = Sine(0.5f, kSegment);
        ApplyStreamVolume(stream, 0.8f, true, !legacy);
        ApplyStreamVolume(stream, 0.8f, false, legacy);
        PlayToEnd(stream);
    }
    const test::Audio out = ReadOutput();
    ASSERT_EQ(out.frames(), 4u * kSegment);
    EXPECT_EQ(Peak(out, 0, kSegment), 0.0f);
    EXPECT_NEAR(Peak(out, kSegment, kSegment), 0.5f * IntendedGain(0.8f, false), 1e-3f);
    EXPECT_EQ(Peak(out, 2 * kSegment, kSegment), 0.0f);
    EXPECT_NEAR(Peak(out, 3 * kSegment, kSegment), 0.5f * IntendedGain(0.8f, true), 1e-3f);
}

TEST_F(VolumeOutput, EveryEffectAtItsMaximumWithAmplifyStaysBelowFullScale) {
    ConvolutionReverb convolver;
    SpatialAudioEngine spatial{"/nonexistent/hrtf.sofa"};
    DspEffectChain chain(convolver, spatial);
    // Left only: centre cancel at its maximum would empty a centred signal.
    const engine::Handle stream = Sine(0.9f, kRate * 5, 0.0f);  // past the longest echo delay
    ASSERT_NE(stream, 0u);
    chain.setStream(stream);
    for (int id = kFirstDspParameter; id < kParameterCount; ++id) {
        if (const EffectParamRow* row = EffectParamRowOf(id)) chain.setParameter(id, row->maximum);
    }
    chain.setReverbAlgorithm(1);
    for (int index = 0; index < kDspEffectCount; ++index) chain.setDspEffectEnabled(index, true);
    chain.setVolume(4.0f);
    chain.applyDspEffects();
    ASSERT_TRUE(chain.isAttached(kDspEcho));
    ASSERT_TRUE(chain.isAttached(kDspEq));
    PlayToEnd(stream);
    chain.setStream(0);
    const test::Audio out = ReadOutput();
    ASSERT_GE(out.frames(), std::size_t(kRate * 5));
    const float peak = Peak(out, 0, out.frames());
    EXPECT_LE(peak, kCeiling);
    EXPECT_GT(peak, 0.5f);
}

}  // namespace
}  // namespace corvellum
