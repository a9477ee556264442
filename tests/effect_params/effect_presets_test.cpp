/*
 * Checks effect presets kept as sections of an ini file: names are cleaned before saving, and a
 * preset is saved, listed, loaded into a separate rig, overwritten and deleted. Each test gets a
 * fresh temporary directory, an ini path inside it and an `EffectRig` whose `fx` and `settings`
 * are the state that presets read and write. Results are checked in three ways: through the
 * presets API, through the raw ini keys via `ini()`, and through what the rig's fakes recorded as
 * spoken or applied to playback. Two tests edit or write the file by hand to check how missing,
 * empty and malformed keys are read.
 */
#include "audio/effect_presets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect_fakes.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

class EffectPresetsTest : public ::testing::Test {
  protected:
    // Reloads the whole file on every call, so it always sees the latest write. It returns
    // "<missing>" when the section or key is absent, which lets a test assert that a key is gone
    // with a plain equality.
    std::string ini(std::string_view section, std::string_view key) {
        const IniDocument doc = LoadIniFile(file);
        const std::string* v = doc.find(section, key);
        return v ? *v : "<missing>";
    }

    test::TempDir dir;
    // Members are built in declaration order, so `dir` exists before this path is formed from it.
    std::filesystem::path file = dir / "Corvellum.ini";
    test::EffectRig rig;
    // These references bind to `rig`, which is declared, and so constructed, above them.
    EffectParams& fx = rig.fx;
    Settings& settings = rig.settings;
};

TEST(CleanPresetName, TrimsAndReplacesWhatTheFileCannotHold) {
    // The last case cuts 129 characters to 127, leaving 126 'x' and one space; the trailing space
    // is then trimmed, leaving 126 'x'.
    const std::pair<std::string, std::string> cases[] = {
        {"  Hall [big]=1 \t", "Hall _big__1"},
        {"a\nb\rc", "a_b_c"},
        {" \t  ", ""},
        {"Salle église", "Salle église"},
        {std::string(200, 'x'), std::string(127, 'x')},
        // The cut comes first: spaces it brings to the end are trimmed.
        {std::string(126, 'x') + "  y", std::string(126, 'x')},
    };
    for (const auto& [typed, clean] : cases) EXPECT_EQ(CleanPresetName(typed), clean) << typed;
}

// The preset carries the effect switches and parameters but not playback volume: the loading rig
// keeps its own 0.7.
TEST_F(EffectPresetsTest, SaveLoadRestoresTheEffectStateButNotTheVolume) {
    settings.effects.tempo = true;
    settings.effects.reverbAlgorithm = 2;
    SetEffectParameter(fx, 2, 50);
    SetEffectParameter(fx, 1, -3);
    SetEffectParameter(fx, 8, 0.25f);
    SetDspEffectEnabled(fx, 3, true);
    SetEffectParameter(fx, 22, 7);
    SetEffectParameter(fx, 0, 0.4f);
    ASSERT_TRUE(SavePresetAs(fx, file, "  Talk [fast]  "));
    EXPECT_EQ(rig.spoken.last(), "Saved preset Talk _fast_");
    EXPECT_EQ(ListPresets(file), std::vector<std::string>{"Talk _fast_"});

    // A separate rig, reset before the load, so every value checked below can only have come from
    // the file.
    test::EffectRig other;
    other.settings.playback.volume = 0.7f;
    ResetEffectParameters(other.fx);
    ASSERT_TRUE(LoadPresetAt(other.fx, file, 0));
    EXPECT_EQ(other.spoken.last(), "Loaded preset Talk _fast_");
    EXPECT_TRUE(other.settings.effects.tempo);
    EXPECT_EQ(other.settings.effects.reverbAlgorithm, 2);
    EXPECT_FLOAT_EQ(other.settings.playback.tempo, 50);
    EXPECT_FLOAT_EQ(other.settings.playback.pitch, -3);
    // The tolerance allows for the value passing through its text form in the ini.
    EXPECT_NEAR(EffectParameterValue(other.fx, 8), 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(EffectParameterValue(other.fx, 22), 7);
    EXPECT_TRUE(IsDspEffectEnabled(other.fx, 3));
    EXPECT_FLOAT_EQ(other.settings.playback.volume, 0.7f);
    // Applied to what plays, not only stored.
    EXPECT_EQ(other.tempo.tempos.back(), 50);
    EXPECT_EQ(other.dsp.reverbs.back(), 2);
    EXPECT_EQ(other.dsp.parameters.back(), (std::pair<int, float>{37, 0.0f}));
}

// Overwriting keeps the position in the list and the stored count, and rewrites the values in the
// preset's own `Preset_<name>` section.
TEST_F(EffectPresetsTest, SavingAnExistingNameOverwritesInPlace) {
    ASSERT_TRUE(SavePreset(fx, file, "A"));
    ASSERT_TRUE(SavePreset(fx, file, "B"));
    SetEffectParameter(fx, 1, 5);
    ASSERT_TRUE(SavePreset(fx, file, "A"));
    EXPECT_EQ(ListPresets(file), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini("Presets", "Count"), "2");
    EXPECT_EQ(ini("Preset_A", "Pitch"), "5.0000");
    // Names are compared exactly: "a" is another preset.
    ASSERT_TRUE(SavePreset(fx, file, "a"));
    EXPECT_EQ(ListPresets(file).size(), 3u);
}

// `SavePresetAs` cleans the name first, so a blank name comes out empty and is refused without
// speaking. `SavePreset` refuses "x]y" outright instead of cleaning it. After all three calls the
// file has still never been created.
TEST_F(EffectPresetsTest, BlankOrUncleanNamesSaveNothing) {
    EXPECT_FALSE(SavePresetAs(fx, file, "  \t "));
    EXPECT_TRUE(rig.spoken.said.empty());
    EXPECT_FALSE(SavePreset(fx, file, "x]y"));
    EXPECT_FALSE(SavePreset(fx, file, ""));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Deletion removes the list entry, renumbers the count to 0, and removes the preset's own section;
// deleting it again reports false.
TEST_F(EffectPresetsTest, DeletingTheOnlyPresetLeavesAnEmptyList) {
    ASSERT_TRUE(SavePreset(fx, file, "Only"));
    ASSERT_TRUE(DeletePresetAt(fx, file, 0));
    EXPECT_EQ(rig.spoken.last(), "Deleted preset Only");
    EXPECT_TRUE(ListPresets(file).empty());
    EXPECT_EQ(ini("Presets", "Count"), "0");
    EXPECT_EQ(ini("Presets", "Name0"), "<missing>");
    EXPECT_FALSE(LoadIniFile(file).hasSection("Preset_Only"));
    EXPECT_FALSE(DeletePreset(file, "Only"));
}

// Indexes past the end, and negative ones, fail quietly: nothing is spoken and the list is
// unchanged.
TEST_F(EffectPresetsTest, MenuIndexesBeyondTheListDoNothing) {
    ASSERT_TRUE(SavePreset(fx, file, "One"));
    rig.spoken.said.clear();
    EXPECT_FALSE(LoadPresetAt(fx, file, 1));
    EXPECT_FALSE(DeletePresetAt(fx, file, 5));
    EXPECT_FALSE(LoadPresetAt(fx, file, -1));
    EXPECT_TRUE(rig.spoken.said.empty());
    EXPECT_EQ(ListPresets(file).size(), 1u);
}

// On a live stream the tempo switch and its value are stored, but nothing is applied to the tempo
// fake or to the stream's rate.
TEST_F(EffectPresetsTest, ALiveStreamGetsTheTempoFlagAndValueButKeepsItsSpeed) {
    settings.effects.tempo = true;
    SetEffectParameter(fx, 2, 50);
    ASSERT_TRUE(SavePreset(fx, file, "Fast"));

    test::EffectRig live;
    live.stream.live = true;
    ASSERT_TRUE(LoadPreset(live.fx, file, "Fast"));
    EXPECT_TRUE(live.settings.effects.tempo);
    EXPECT_FLOAT_EQ(live.settings.playback.tempo, 50);
    EXPECT_TRUE(live.tempo.tempos.empty());
    EXPECT_TRUE(live.stream.rates.empty());
}

// An absent key or an empty value leaves that part of the current state alone. Without the `Pitch`
// key the whole load fails, changes nothing and stays silent.
TEST_F(EffectPresetsTest, MissingKeysKeepTheCurrentStateAndAMissingSectionChangesNothing) {
    ASSERT_TRUE(SavePreset(fx, file, "P"));
    ASSERT_TRUE(UpdateIniFile(file, [](IniDocument& doc) {
        doc.erase("Preset_P", "DSPEnabled3");
        doc.erase("Preset_P", "Param22");
        doc.set("Preset_P", "Param5", "");
    }));
    SetDspEffectEnabled(fx, 3, true);
    SetEffectParameter(fx, 22, 9);
    SetEffectParameter(fx, 5, 80);
    ASSERT_TRUE(LoadPreset(fx, file, "P"));
    EXPECT_TRUE(IsDspEffectEnabled(fx, 3));
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 22), 9);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 5), 80);

    ASSERT_TRUE(UpdateIniFile(file, [](IniDocument& doc) { doc.erase("Preset_P", "Pitch"); }));
    SetEffectParameter(fx, 1, 4);
    rig.spoken.said.clear();
    EXPECT_FALSE(LoadPresetAt(fx, file, 0));
    EXPECT_FLOAT_EQ(settings.playback.pitch, 4);
    EXPECT_TRUE(rig.spoken.said.empty());
    EXPECT_FALSE(LoadPreset(fx, file, "Nobody"));
}

// Every value that does not parse reads as 0, and a leading number is taken ("12abc" gives 12).
// Out-of-range values are clamped, for example tempo 1e9 gives 200 and `Param4` 250 gives 100. A
// non-finite value comes back finite.
TEST_F(EffectPresetsTest, ASectionEditedIntoNonsenseLoadsClamped) {
    test::WriteFile(file,
                    "[Presets]\nCount=1\nName0=Junk\n"
                    "[Preset_Junk]\nPitch=abc\nTempo=1e9\nRate=-5\nReverbAlgorithm=9\n"
                    "StreamEnabled2=yes\nDSPEnabled1=7\nDSPEnabled2=xyz\n"
                    "Param1=\nParam4=250\nParam22=-3\nParam26=nan\nParam32=-inf\n"
                    "Param33=0.7\nParam14=12abc\n");
    // These are set first so the assertions show the file's values replacing them.
    SetDspEffectEnabled(fx, 2, true);
    SetEffectParameter(fx, 26, 150);
    ASSERT_TRUE(LoadPresetAt(fx, file, 0));
    EXPECT_FLOAT_EQ(settings.playback.pitch, 0);    // "abc" reads as 0
    EXPECT_FLOAT_EQ(settings.playback.tempo, 200);  // clamped
    EXPECT_FLOAT_EQ(settings.playback.rate, 0.25f);
    EXPECT_EQ(settings.effects.reverbAlgorithm, 3);
    EXPECT_FALSE(settings.effects.tempo);  // "yes" reads as 0
    EXPECT_TRUE(IsDspEffectEnabled(fx, 1));
    EXPECT_FALSE(IsDspEffectEnabled(fx, 2));
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 4), 100);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 22), 1);
    EXPECT_TRUE(std::isfinite(EffectParameterValue(fx, 26)));
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 32), -180);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 33), 0.7f);
    EXPECT_FLOAT_EQ(EffectParameterValue(fx, 14), 12);
    EXPECT_EQ(rig.spoken.last(), "Loaded preset Junk");
}

}  // namespace
}  // namespace corvellum
