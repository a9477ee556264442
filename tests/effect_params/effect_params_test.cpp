#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/effect_cycle.h"
#include "audio/effect_params_store.h"
#include "audio/effect_params_text.h"
#include "effect_fakes.h"

namespace corvellum {
namespace {

using test::EffectRig;

struct TextCase {
    int id;
    float value;
    const char* text;
};

TEST(EffectParameterText, FollowsTheFormatOfEachRow) {
    const TextCase cases[] = {
        {0, 0.85f, "Volume 85%"},
        {0, 1.0f, "Volume 100%"},
        {0, 2.5f, "Volume 250%"},
        {1, 2, "Pitch +2 semitones"},
        {1, 0, "Pitch +0 semitones"},
        {1, -12, "Pitch -12 semitones"},
        {18, -3, "EQ Bass -3dB"},
        {20, 15, "EQ Treble +15dB"},
        {17, -4, "EQ Preamp -4dB"},  // the preamp is not one of the signed rows
        {3, 1.25f, "Rate 1.25x"},
        {3, 1.0594631f, "Rate 1.06x"},
        {2, 50, "Tempo 50%"},
        {2, -75, "Tempo -75%"},
        {22, 4, "Comp Ratio 4:1"},
        {31, 45, "3D Width 45 deg"},
        {32, -175, "3D Rotation -175 deg"},
        {33, 0, "3D Mode: Binaural"},
        {33, 0.5f, "3D Mode: 5.1 Surround"},
        {34, 1, "3D Rear Speaker: On"},
        {34, 0.49f, "3D Rear Speaker: Off"},
        {35, -50, "3D Listener X -50"},
        {10, -10000, "I3DL2 Room -10000mB"},
        {7, 1000, "DX8 Reverb Time 1000ms"},
        {8, 0.5f, "DX8 HF Ratio 0.5"},
        {8, 0.999f, "DX8 HF Ratio 0.999"},
        {11, 1.49f, "I3DL2 Decay 1.49s"},
        {11, 20, "I3DL2 Decay 20s"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(EffectParameterText(c.id, c.value), c.text) << "id " << c.id;
    }
    EXPECT_EQ(EffectParameterText(38, 1), "");
    EXPECT_EQ(EffectParameterText(-1, 1), "");
}

TEST(EffectParameterText, UsesADotWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) GTEST_SKIP() << "no French locale";
    EXPECT_EQ(EffectParameterText(3, 1.25f), "Rate 1.25x");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

class EffectCycleTest : public ::testing::Test {
  protected:
    EffectRig rig;
    EffectParams& fx = rig.fx;
    Settings& settings = rig.settings;
    std::vector<std::string>& said = rig.spoken.said;
};

TEST_F(EffectCycleTest, AvailableListFollowsTheSwitchesAndTheReverbAlgorithm) {
    EXPECT_EQ(AvailableEffectParameters(fx), std::vector<int>{0});

    settings.effects.volume = false;
    settings.effects.tempo = true;
    settings.effects.rate = true;
    EXPECT_EQ(AvailableEffectParameters(fx), (std::vector<int>{2, 3}));

    settings.effects.reverbAlgorithm = 2;
    EXPECT_EQ(AvailableEffectParameters(fx), (std::vector<int>{2, 3, 7, 8, 9}));
    settings.effects.reverbAlgorithm = 3;
    EXPECT_EQ(AvailableEffectParameters(fx), (std::vector<int>{2, 3, 10, 11, 12, 13}));

    // The reverb's own flag plays no part; the other groups follow their flags.
    settings.effects.reverbAlgorithm = 0;
    fx.dspEffectEnabled[0] = true;
    fx.dspEffectEnabled[2] = true;
    fx.dspEffectEnabled[7] = true;
    EXPECT_EQ(AvailableEffectParameters(fx),
              (std::vector<int>{2, 3, 17, 18, 19, 20, 30, 31, 32, 33, 34, 35, 36, 37}));
}

TEST_F(EffectCycleTest, SelectMovesInsideTheListWithoutWrapping) {
    SelectEffectParameter(fx, +1);
    EXPECT_EQ(fx.currentParameter, 0);
    EXPECT_EQ(rig.spoken.last(), "Volume 100%");

    settings.effects.tempo = true;
    SelectEffectParameter(fx, +1);
    EXPECT_EQ(fx.currentParameter, 2);
    EXPECT_EQ(rig.spoken.last(), "Tempo 0%");
    SelectEffectParameter(fx, +1);
    EXPECT_EQ(fx.currentParameter, 2);
    SelectEffectParameter(fx, -1);
    SelectEffectParameter(fx, -1);
    EXPECT_EQ(fx.currentParameter, 0);

    // A current id that left the list starts again at the first one.
    fx.currentParameter = 26;
    SelectEffectParameter(fx, +1);
    EXPECT_EQ(fx.currentParameter, 0);

    settings.effects.volume = false;
    settings.effects.tempo = false;
    said.clear();
    SelectEffectParameter(fx, +1);
    EXPECT_EQ(said, std::vector<std::string>{"No parameters available"});
    EXPECT_EQ(fx.currentParameter, 0);
}

TEST_F(EffectCycleTest, VolumeStepsByTheSettingAndStopsAtTheAmplifyLimit) {
    AdjustEffectParameter(fx, +1);
    EXPECT_FLOAT_EQ(settings.playback.volume, 1.0f);
    EXPECT_EQ(rig.spoken.last(), "Volume 100%");

    settings.playback.volumeStep = 0.05f;
    AdjustEffectParameter(fx, -1);
    EXPECT_NEAR(settings.playback.volume, 0.95f, 1e-6);
    EXPECT_EQ(rig.spoken.last(), "Volume 95%");
    EXPECT_NEAR(rig.dsp.volumes.back(), 0.95f, 1e-6);

    SetEffectParameterToMaximum(fx);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 0), 1.0f);
    settings.playback.allowAmplify = true;
    SetEffectParameterToMaximum(fx);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 0), 4.0f);
    EXPECT_EQ(rig.spoken.last(), "Volume 400%");
    SetEffectParameterToMinimum(fx);
    EXPECT_EQ(rig.spoken.last(), "Volume 0%");
    ResetEffectParameter(fx);
    EXPECT_EQ(rig.spoken.last(), "Volume 100%");
}

TEST_F(EffectCycleTest, RotationAndTheThreeDSwitchesWrap) {
    fx.dspEffectEnabled[7] = true;
    fx.currentParameter = 32;
    SetEffectParameter(fx, 32, 180);
    AdjustEffectParameter(fx, +1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 32), -175);
    EXPECT_EQ(rig.spoken.last(), "3D Rotation -175 deg");
    SetEffectParameter(fx, 32, -180);
    AdjustEffectParameter(fx, -1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 32), 175);

    fx.currentParameter = 33;
    AdjustEffectParameter(fx, -1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 33), 1);
    EXPECT_EQ(rig.spoken.last(), "3D Mode: 5.1 Surround");
    AdjustEffectParameter(fx, -1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 33), 0);
    AdjustEffectParameter(fx, +1);
    AdjustEffectParameter(fx, +1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 33), 0);
    EXPECT_EQ(rig.spoken.last(), "3D Mode: Binaural");

    fx.currentParameter = 34;  // default on
    AdjustEffectParameter(fx, +1);
    EXPECT_EQ(rig.spoken.last(), "3D Rear Speaker: Off");
    EXPECT_EQ(rig.dsp.parameters.back(), (std::pair<int, float>{34, 0.0f}));

    // Plain rows clamp.
    fx.currentParameter = 35;
    SetEffectParameter(fx, 35, 50);
    AdjustEffectParameter(fx, +1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 35), 50);
}

TEST_F(EffectCycleTest, RateMovesBySemitonesOrByLinearSteps) {
    settings.effects.rate = true;
    fx.currentParameter = 3;
    settings.effects.rateStepMode = 1;
    AdjustEffectParameter(fx, +1);
    EXPECT_NEAR(settings.playback.rate, 1.0594631f, 1e-6);
    EXPECT_EQ(rig.spoken.last(), "Rate 1.06x");
    for (int i = 1; i < 12; ++i) AdjustEffectParameter(fx, +1);
    EXPECT_NEAR(settings.playback.rate, 2.0f, 1e-4);
    EXPECT_EQ(rig.spoken.last(), "Rate 2.00x");
    EXPECT_NEAR(rig.stream.rates.back(), settings.playback.rate, 1e-6);

    SetEffectParameter(fx, 3, 0.25f);
    AdjustEffectParameter(fx, -1);
    EXPECT_FLOAT_EQ(settings.playback.rate, 0.25f);

    settings.effects.rateStepMode = 0;
    SetEffectParameter(fx, 3, 4.0f);
    said.clear();
    AdjustEffectParameter(fx, +1);
    EXPECT_FLOAT_EQ(settings.playback.rate, 4.0f);
    EXPECT_EQ(said, std::vector<std::string>{"Rate 4.00x"});
}

TEST_F(EffectCycleTest, LiveStreamsRefuseTempoAndRateButTakePitch) {
    rig.stream.live = true;
    settings.effects.pitch = true;
    settings.effects.tempo = true;
    settings.effects.rate = true;
    for (int id : {2, 3}) {
        fx.currentParameter = id;
        said.clear();
        AdjustEffectParameter(fx, +1);
        SetEffectParameterToMaximum(fx);
        ResetEffectParameter(fx);
        EXPECT_EQ(said, std::vector<std::string>(3, "Not available for live streams"));
    }
    EXPECT_FLOAT_EQ(settings.playback.tempo, 0);
    EXPECT_FLOAT_EQ(settings.playback.rate, 1);
    EXPECT_TRUE(rig.tempo.tempos.empty());
    EXPECT_TRUE(rig.stream.rates.empty());

    fx.currentParameter = 1;
    AdjustEffectParameter(fx, +1);
    EXPECT_EQ(rig.spoken.last(), "Pitch +1 semitones");
    EXPECT_EQ(rig.tempo.pitches, std::vector<float>{1.0f});
}

TEST_F(EffectCycleTest, AdjustActsOnTheFirstAvailableWhenTheCurrentOneWasSwitchedOff) {
    settings.effects.tempo = true;
    fx.currentParameter = 2;
    ToggleStreamEffect(fx, 2);
    EXPECT_EQ(rig.spoken.last(), "Tempo disabled");
    AdjustEffectParameter(fx, -1);
    EXPECT_EQ(fx.currentParameter, 0);
    EXPECT_NEAR(settings.playback.volume, 0.98f, 1e-6);

    settings.effects.volume = false;
    said.clear();
    AdjustEffectParameter(fx, +1);
    ResetEffectParameter(fx);
    EXPECT_TRUE(said.empty());
}

TEST_F(EffectCycleTest, SpeechSettingOffChangesValuesSilently) {
    settings.speech.effect = false;
    AdjustEffectParameter(fx, -1);
    SelectEffectParameter(fx, +1);
    EXPECT_NEAR(settings.playback.volume, 0.98f, 1e-6);
    EXPECT_TRUE(said.empty());
}

TEST_F(EffectCycleTest, SetEffectParameterClampsAndHandsValuesOn) {
    SetEffectParameter(fx, 1, 20);
    EXPECT_FLOAT_EQ(settings.playback.pitch, 12);
    SetEffectParameter(fx, 2, -90);
    EXPECT_FLOAT_EQ(settings.playback.tempo, -75);
    EXPECT_EQ(rig.tempo.pitches, std::vector<float>{12});
    EXPECT_EQ(rig.tempo.tempos, std::vector<float>{-75});
    SetEffectParameter(fx, 22, 99);
    EXPECT_EQ(rig.dsp.parameters.back(), (std::pair<int, float>{22, 20.0f}));
    SetEffectParameter(fx, 0, 3);  // no AllowAmplify
    EXPECT_FLOAT_EQ(settings.playback.volume, 1);

    // Nothing that cannot be clamped, and nothing outside the table.
    SetEffectParameter(fx, 22, std::numeric_limits<float>::quiet_NaN());
    SetEffectParameter(fx, 38, 1);
    SetEffectParameter(fx, -1, 1);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 22), 20);
    EXPECT_EQ(EffectParameterValue(fx, 38), 0);
    SetEffectParameter(fx, 26, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 26), 200);

    // Without a stream, or with an idle processor, values are only stored.
    rig.stream.playing = false;
    SetEffectParameter(fx, 1, 3);
    SetEffectParameter(fx, 3, 2);
    rig.stream.playing = true;
    rig.tempo.active = false;
    SetEffectParameter(fx, 2, 10);
    EXPECT_EQ(rig.tempo.pitches.size(), 1u);
    EXPECT_EQ(rig.tempo.tempos.size(), 1u);
    EXPECT_TRUE(rig.stream.rates.empty());
    EXPECT_FLOAT_EQ(settings.playback.pitch, 3);
    EXPECT_FLOAT_EQ(settings.playback.rate, 2);
}

TEST_F(EffectCycleTest, ToggleTextsAndTheReverbCycle) {
    ToggleStreamEffect(fx, 1);
    EXPECT_EQ(rig.spoken.last(), "Pitch enabled");
    EXPECT_TRUE(settings.effects.pitch);
    EXPECT_FLOAT_EQ(settings.playback.pitch, 0);

    ToggleDspEffect(fx, 3);
    EXPECT_EQ(rig.spoken.last(), "Compressor enabled");
    ToggleDspEffect(fx, 7);
    ToggleDspEffect(fx, 7);
    EXPECT_EQ(rig.spoken.last(), "3D Audio disabled");
    EXPECT_EQ(rig.dsp.switches,
              (std::vector<std::pair<int, bool>>{{3, true}, {7, true}, {7, false}}));

    said.clear();
    for (int i = 0; i < 4; ++i) ToggleDspEffect(fx, 0);
    EXPECT_EQ(said, (std::vector<std::string>{"Reverb: Freeverb", "Reverb: DX8 Reverb",
                                              "Reverb: I3DL2 Reverb", "Reverb: Off"}));
    EXPECT_EQ(rig.dsp.reverbs, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(settings.effects.reverbAlgorithm, 0);

    said.clear();
    ToggleDspEffect(fx, 8);
    ToggleStreamEffect(fx, 4);
    EXPECT_TRUE(said.empty());
}

TEST_F(EffectCycleTest, StoredEffectSettingsApplyClampedAndSaveBack) {
    DspEffectSettings stored;
    stored.enabled = {true, true, false, true, false, false, false, false};
    stored.parameters[14 - 4] = 5000.0f;  // Echo Delay above its range
    stored.parameters[22 - 4] = 8.0f;
    settings.effects.reverbAlgorithm = 1;
    ApplyEffectSettings(fx, stored);

    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 14), 2000);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 22), 8);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 15), 40);  // not stored: the default
    EXPECT_TRUE(IsDspEffectEnabled(fx, 1));
    EXPECT_TRUE(IsDspEffectEnabled(fx, 3));
    EXPECT_EQ(rig.dsp.reverbs, std::vector<int>{1});

    const DspEffectSettings back = CurrentEffectSettings(fx);
    EXPECT_TRUE(back.enabled[0]);  // follows the reverb algorithm
    EXPECT_TRUE(back.enabled[1]);
    EXPECT_FALSE(back.enabled[2]);
    EXPECT_FLOAT_EQ(*back.parameters[14 - 4], 2000);
    EXPECT_FLOAT_EQ(*back.parameters[34 - 4], 1);
}

}  // namespace
}  // namespace corvellum
