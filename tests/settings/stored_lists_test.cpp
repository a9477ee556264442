// Hotkeys, recent files and effect presets as stored in Corvellum.ini.
#include <gtest/gtest.h>

#include "settings/hotkey_store.h"
#include "settings/preset_store.h"
#include "settings/recent_files_store.h"

namespace corvellum {
namespace {

// Only Hotkey0 and Hotkey4 survive. Hotkey1 lacks a field, Hotkey3 is not numeric, Hotkey5 has a
// negative action, Hotkey2 is rejected as well, and Hotkey6 lies past Count=6. Spaces around the
// numbers of Hotkey4 are accepted.
TEST(HotkeyStoreTest, MalformedEntriesAreSkipped) {
    IniDocument doc = IniDocument::Parse(
        "[Hotkeys]\nEnabled=0\nCount=6\nHotkey0=6,80,5\nHotkey1=6,80\nHotkey2=2,65,39\n"
        "Hotkey3=a,b,c\nHotkey4= 1, 112,38\nHotkey5=4,70,-1\nHotkey6=1,2,3\n");
    StoredHotkeys h = ReadHotkeys(doc);
    EXPECT_FALSE(h.enabled);
    ASSERT_EQ(h.hotkeys.size(), 2u);
    EXPECT_EQ(h.hotkeys[0].modifiers, 6u);
    EXPECT_EQ(h.hotkeys[0].key, 80u);
    EXPECT_EQ(h.hotkeys[0].action, 5);
    EXPECT_EQ(h.hotkeys[1].key, 112u);
    EXPECT_EQ(h.hotkeys[1].action, 38);
}

TEST(HotkeyStoreTest, RewriteDropsEntriesBeyondTheNewCount) {
    IniDocument doc =
        IniDocument::Parse("[Hotkeys]\nCount=3\nHotkey0=1,1,1\nHotkey1=2,2,2\nHotkey2=3,3,3\n");
    WriteHotkeys(doc, {true, {{4, 70, 10}}});
    // Count and Hotkey0 are rewritten in place, Hotkey1 and Hotkey2 are removed, and Enabled,
    // absent before, is appended at the end of the section.
    EXPECT_EQ(doc.serialize(), "[Hotkeys]\nCount=1\nHotkey0=4,70,10\nEnabled=1\n");
    StoredHotkeys back = ReadHotkeys(doc);
    ASSERT_EQ(back.hotkeys.size(), 1u);
    EXPECT_EQ(back.hotkeys[0].action, 10);
}

TEST(RecentFilesStoreTest, SkipsEmptyKeysAndWritesAtMostTen) {
    IniDocument doc =
        IniDocument::Parse("[RecentFiles]\nFile0=/a\nFile1=\nFile3=/d\nFile10=/ignored\n");
    // The empty File1 and the missing File2 are skipped without ending the read, and File10 is
    // ignored.
    EXPECT_EQ(ReadRecentFiles(doc), (std::vector<std::string>{"/a", "/d"}));

    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back("/f" + std::to_string(i));
    WriteRecentFiles(doc, twelve);
    std::vector<std::string> back = ReadRecentFiles(doc);
    // Twelve paths are given but only the first ten are written, and no stale key is left in the
    // section.
    ASSERT_EQ(back.size(), 10u);
    EXPECT_EQ(back.front(), "/f0");
    EXPECT_EQ(back.back(), "/f9");
    EXPECT_EQ(doc.sectionEntries("RecentFiles").size(), 10u);
}

TEST(PresetStoreTest, SectionRoundTripsAndMissingKeysKeepCurrentValues) {
    IniDocument doc;
    PresetValues v;
    v.streamEnabled = {true, false, true, false};
    v.pitch = -2.5f;
    v.tempo = 50.0f;
    v.rate = 1.2599f;
    v.reverbAlgorithm = 2;
    v.dspEnabled = {true, true, false, true, false, false, false, true};
    for (int id = 1; id < kEffectParameterCount; ++id) v.parameters[id] = id * 0.5f;
    // The section is named "Preset_" plus the preset name.
    WritePresetSection(doc, "Voix claire", v);
    // Rate is written with four decimals and parameters with six, so 1.2599 and 8 × 0.5 come back
    // exactly.
    EXPECT_EQ(*doc.find("Preset_Voix claire", "Rate"), "1.2599");
    EXPECT_EQ(*doc.find("Preset_Voix claire", "Param8"), "4.000000");

    // One key is removed and another blanked, to show that missing and empty both read as no
    // value.
    doc.erase("Preset_Voix claire", "DSPEnabled3");
    doc.set("Preset_Voix claire", "Param9", "");
    // The preset name is matched without regard to case.
    std::optional<StoredPreset> p = ReadPresetSection(doc, "voix CLAIRE");
    ASSERT_TRUE(p.has_value());
    EXPECT_FLOAT_EQ(p->pitch, -2.5f);
    EXPECT_FLOAT_EQ(p->rate, 1.2599f);
    EXPECT_EQ(p->reverbAlgorithm, 2);
    EXPECT_EQ(p->streamEnabled[2], true);
    EXPECT_FALSE(p->dspEnabled[0].has_value());  // never read back
    EXPECT_FALSE(p->dspEnabled[3].has_value());
    EXPECT_EQ(p->dspEnabled[7], true);
    EXPECT_FALSE(p->parameters[9].has_value());
    // Parameter 37 was written as 37 × 0.5 and reads back as 18.5.
    EXPECT_FLOAT_EQ(*p->parameters[37], 18.5f);

    doc.erase("Preset_Voix claire", "Pitch");
    // Pitch is required; without it the whole preset reads as absent.
    EXPECT_FALSE(ReadPresetSection(doc, "Voix claire").has_value());
}

TEST(PresetStoreTest, NameListRewriteRemovesOldNames) {
    IniDocument doc =
        IniDocument::Parse("[Presets]\nCount=3\nName0=A\nName1=\nName2=C\nOther=keep\n");
    EXPECT_EQ(ReadPresetNames(doc), (std::vector<std::string>{"A", "C"}));
    WritePresetNames(doc, {"C"});
    // Count is rewritten, every old Name key is removed, Other keeps its place, and the new names
    // are appended after it.
    EXPECT_EQ(doc.serialize(), "[Presets]\nCount=1\nOther=keep\nName0=C\n");
}

}  // namespace
}  // namespace corvellum
