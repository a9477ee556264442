// The effect chain on a real engine stream rendered to a file: what is switched on is attached,
// parameter changes reach it, switching off removes it, and a 3D engine that cannot start ends
// switched off with its message handed on once.
#include "audio/effect_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "audio/convolution_reverb.h"
#include "audio/spatial_engine.h"
#include "engine/engine.h"
#include "support/temp_dir.h"
#include "support/wav_audio.h"

namespace corvellum {
namespace {

constexpr int kRate = 44100;

class EffectChainOnStream : public ::testing::Test {
  protected:
    // Renders to a WAV file as fast as possible rather than in real time, so the tests do not wait
    // for playback speed.
    void SetUp() override {
        engine::OutputConfig config;
        config.fastAsPossible = true;
        config.bufferMs = 200;
        config.updatePeriodMs = 20;
        ASSERT_TRUE(engine::InitOutputByName("file:" + (dir / "out.wav").string(), config))
            << engine::LastError();
    }
    void TearDown() override { engine::FreeOutput(); }

    // A stereo stream: a 500 Hz tone at 0.5 on the left, silence on the right, for `frames`.
    engine::Handle ToneStream(int frames) {
        // Shared so the callback, copied into the engine, keeps its frame count across calls.
        auto produced = std::make_shared<int>(0);
        return engine::CreateProcStream(kRate, 2, [produced, frames](float* out, int n) {
            // The last call may be short: only the frames still owed are written.
            const int count = std::min(n, frames - *produced);
            for (int i = 0; i < count; ++i) {
                const int f = *produced + i;
                out[2 * i] =
                    0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 500 * f / kRate));
                out[2 * i + 1] = 0.0f;
            }
            *produced += count;
            // Marks the call that finishes the tone, so the stream stops and `PlayToEnd` can
            // return.
            return *produced >= frames ? (count | engine::kProcEnd) : count;
        });
    }

    // Polls every 5 ms until the stream stops or 20 s pass, then frees the output before reading
    // the rendered file back.
    test::Audio PlayToEnd(engine::Handle stream) {
        EXPECT_TRUE(engine::Play(stream));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (engine::IsActive(stream) != engine::ActiveState::kStopped &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine::FreeOutput();
        test::Audio out;
        EXPECT_TRUE(test::ReadWav(dir / "out.wav", &out));
        return out;
    }

    test::TempDir dir;
    ConvolutionReverb convolver;
    // A path that does not exist, so the 3D engine cannot start; the last test relies on this.
    SpatialAudioEngine spatial{"/nonexistent/hrtf.sofa"};
};

TEST_F(EffectChainOnStream, AttachedEffectsShapeTheOutputAndVolumeRunsLast) {
    DspEffectChain chain(convolver, spatial);
    const engine::Handle stream = ToneStream(kRate / 2);
    ASSERT_NE(stream, 0u) << engine::LastError();
    chain.setStream(stream);
    chain.setDspEffectEnabled(kDspStereoWidth, true);
    chain.setParameter(26, 0.0f);  // mono
    chain.setVolume(0.5f);         // a quarter amplitude
    chain.applyDspEffects();
    EXPECT_TRUE(chain.isAttached(kDspStereoWidth));
    const test::Audio out = PlayToEnd(stream);
    ASSERT_EQ(out.channels, 2);
    ASSERT_GT(out.frames(), 10000u);
    float peak = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        // Left and right must match sample by sample, although only the left carried the tone:
        // width 0 has folded the two together.
        ASSERT_NEAR(out.samples[2 * i], out.samples[2 * i + 1], 1e-6) << i;
        peak = std::max(peak, std::fabs(out.samples[2 * i]));
    }
    // Width 0 gives (L + R) / 2 = 0.25 peak; volume 0.5 squared makes it 0.0625.
    EXPECT_NEAR(peak, 0.0625f, 0.002f);
}

// Turning one effect off detaches only that one. Reverb stays attached for algorithms 1 and 2,
// while algorithm 0 both detaches it and reports it disabled.
TEST_F(EffectChainOnStream, SwitchingOffRemovesOnlyThatEffectAndReverbFollowsItsAlgorithm) {
    DspEffectChain chain(convolver, spatial);
    const engine::Handle stream = ToneStream(kRate);
    chain.setStream(stream);
    chain.setDspEffectEnabled(kDspEcho, true);
    chain.setDspEffectEnabled(kDspEq, true);
    chain.setReverbAlgorithm(1);
    chain.applyDspEffects();
    EXPECT_TRUE(chain.isAttached(kDspEcho));
    EXPECT_TRUE(chain.isAttached(kDspEq));
    EXPECT_TRUE(chain.isAttached(kDspReverb));
    EXPECT_TRUE(chain.isDspEffectEnabled(kDspReverb));
    chain.setDspEffectEnabled(kDspEq, false);
    EXPECT_FALSE(chain.isAttached(kDspEq));
    EXPECT_TRUE(chain.isAttached(kDspEcho));
    chain.setReverbAlgorithm(2);
    EXPECT_TRUE(chain.isAttached(kDspReverb));
    chain.setReverbAlgorithm(0);
    EXPECT_FALSE(chain.isAttached(kDspReverb));
    EXPECT_FALSE(chain.isDspEffectEnabled(kDspReverb));
    chain.removeDspEffects();
    EXPECT_FALSE(chain.isAttached(kDspEcho));
    engine::FreeStream(stream);
}

// With no stream set, the switch is only remembered, not attached; index 9 is rejected and stays
// off.
TEST_F(EffectChainOnStream, NothingPlayingOnlyStoresTheSwitch) {
    DspEffectChain chain(convolver, spatial);
    chain.setDspEffectEnabled(kDspEcho, true);
    EXPECT_TRUE(chain.isDspEffectEnabled(kDspEcho));
    EXPECT_FALSE(chain.isAttached(kDspEcho));
    chain.setDspEffectEnabled(9, true);  // ignored
    EXPECT_FALSE(chain.isDspEffectEnabled(9));
}

// Enabling the 3D engine with a missing HRTF file calls the handler exactly once with a message
// naming HRTF, then leaves the effect off and detached.
TEST_F(EffectChainOnStream, A3dEngineThatCannotStartEndsSwitchedOffWithItsMessage) {
    DspEffectChain chain(convolver, spatial);
    int calls = 0;
    std::string message;
    chain.setSpatialErrorHandler([&](const std::string& text) {
        ++calls;
        message = text;
    });
    const engine::Handle stream = ToneStream(kRate);
    chain.setStream(stream);
    chain.setDspEffectEnabled(kDspSpatial, true);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(message.find("HRTF"), std::string::npos);
    EXPECT_FALSE(chain.isDspEffectEnabled(kDspSpatial));
    EXPECT_FALSE(chain.isAttached(kDspSpatial));
    engine::FreeStream(stream);
}

}  // namespace
}  // namespace corvellum
