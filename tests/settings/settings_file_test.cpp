/*
 * Tests how settings are read from and written to the INI settings file. ReadText parses text in
 * memory and passes it to ReadSettings, so the read tests check defaults, clamping, replacement
 * and string cutting without a file. The file tests save through SaveSettings into a TempDir. They
 * then reload with LoadSettings, LoadDspEffectSettings, LoadRecentFiles or LoadIniFile to check
 * round trips, the written number forms, and that keys the settings do not own survive a save. The
 * language test changes LC_ALL and the process-wide interface language, and restores both at its
 * end.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/paths.h"
#include "i18n/translate.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Builds a Settings from text alone, so each case sees only the keys its text holds and whatever
// ReadSettings supplies for the rest.
Settings ReadText(const std::string& text) {
    return ReadSettings(IniDocument::Parse(text));
}

TEST(SettingsReadTest, EmptyFileGivesEveryDefault) {
    Settings s = ReadText("");
    // Equality with a value-initialised Settings shows an empty document changes no field; the
    // checks after it tie some of those defaults to concrete values, so a changed default fails
    // here too.
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.recording.filenameTemplate, "%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(s.video.videoOutput, "gpu");
    EXPECT_FLOAT_EQ(s.playback.volumeStep, 0.02f);
    EXPECT_EQ(s.movement.currentSeek, 1);
    EXPECT_TRUE(s.movement.seekUnits[1]);
    EXPECT_TRUE(s.soundTouch.preventClick);
}

TEST(SettingsReadTest, ValuesAreClampedOrReplacedOnReading) {
    struct Case {
        const char* text;
        // Every field is returned as double so one table can hold float, int, bool and enum
        // fields, all compared by EXPECT_NEAR with a 1e-6 margin.
        std::function<double(const Settings&)> field;
        double expected;
    };
    // Volume is read as percent and stored as a fraction. 250 gives 2.5 but is clamped to 1.0
    // unless AllowAmplify=1, and even then 900 stops at 4.0. Rate that is empty or not a number
    // comes back as 0.25, while RememberPosMinutes=-3 and Bitrate=-1 are kept as written.
    // SeekWindowMs=101 is clamped to 100, and AAFilterLength=4 is raised to 8.
    const Case cases[] = {
        {"[Playback]\nVolume=250\n", [](auto& s) { return s.playback.volume; }, 1.0},
        {"[Playback]\nVolume=250\nAllowAmplify=1\n", [](auto& s) { return s.playback.volume; },
         2.5},
        {"[Playback]\nVolume=900\nAllowAmplify=1\n", [](auto& s) { return s.playback.volume; },
         4.0},
        {"[Playback]\nVolume=-5\n", [](auto& s) { return s.playback.volume; }, 0.0},
        {"[Playback]\nVolumeStep=0\n", [](auto& s) { return s.playback.volumeStep; }, 0.01},
        {"[Playback]\nVolumeStep=50\n", [](auto& s) { return s.playback.volumeStep; }, 0.25},
        {"[Playback]\nTempo=-90\n", [](auto& s) { return s.playback.tempo; }, -75.0},
        {"[Playback]\nRate=abc\n", [](auto& s) { return s.playback.rate; }, 0.25},
        {"[Playback]\nRate=\n", [](auto& s) { return s.playback.rate; }, 0.25},
        {"[Playback]\nPitch=13.5\n", [](auto& s) { return s.playback.pitch; }, 12.0},
        {"[Playback]\nRewindOnPauseMs=-10\n", [](auto& s) { return s.playback.rewindOnPauseMs; },
         0},
        {"[Playback]\nRememberPosMinutes=-3\n",
         [](auto& s) { return s.playback.rememberPosMinutes; }, -3},
        {"[Playback]\nRepeatMode=-1\n", [](auto& s) { return s.playback.repeatMode; }, 0},
        {"[Playback]\nRepeatMode=2\n", [](auto& s) { return s.playback.repeatMode; }, 2},
        {"[Advanced]\nTempoAlgorithm=5\n", [](auto& s) { return s.advanced.tempoAlgorithm; }, 0},
        {"[Announcements]\nTransport=3\n", [](auto& s) { return s.announcements.transport; }, 2},
        {"[Announcements]\nToneLevel=400\n", [](auto& s) { return s.announcements.toneLevel; },
         100},
        {"[Advanced]\nBufferSize=99\n", [](auto& s) { return s.advanced.bufferSize; }, 100},
        {"[Advanced]\nUpdatePeriod=9999\n", [](auto& s) { return s.advanced.updatePeriod; }, 500},
        {"[Advanced]\nEQBassFreq=-40\n", [](auto& s) { return s.advanced.eqBassFreq; }, -40},
        {"[SoundTouch]\nAAFilterLength=4\n", [](auto& s) { return s.soundTouch.aaFilterLength; },
         8},
        {"[SoundTouch]\nSequenceMs=300\n", [](auto& s) { return s.soundTouch.sequenceMs; }, 200},
        {"[SoundTouch]\nSeekWindowMs=101\n", [](auto& s) { return s.soundTouch.seekWindowMs; },
         100},
        {"[SoundTouch]\nOverlapMs=-1\n", [](auto& s) { return s.soundTouch.overlapMs; }, 0},
        {"[SoundTouch]\nAlgorithm=3\n", [](auto& s) { return s.soundTouch.algorithm; }, 2},
        {"[Signalsmith]\nPreset=7\n", [](auto& s) { return s.signalsmith.preset; }, 1},
        {"[Signalsmith]\nTonalityLimit=30000\n",
         [](auto& s) { return s.signalsmith.tonalityLimit; }, 20000},
        {"[Effects]\nReverbAlgorithm=9\n", [](auto& s) { return s.effects.reverbAlgorithm; }, 3},
        {"[Effects]\nRateStepMode=2\n", [](auto& s) { return s.effects.rateStepMode; }, 0},
        {"[MIDI]\nMaxVoices=0\n", [](auto& s) { return s.midi.maxVoices; }, 1},
        {"[Recording]\nFormat=4\n", [](auto& s) { return s.recording.format; }, 3},
        {"[Recording]\nBitrate=-1\n", [](auto& s) { return s.recording.bitrate; }, -1},
        {"[YouTube]\nCacheLimitMB=-100\n", [](auto& s) { return s.youTube.cacheLimitMB; }, 0},
        // Leading digits count; an empty integer takes the default.
        {"[Advanced]\nBufferSize=800ms\n", [](auto& s) { return s.advanced.bufferSize; }, 800},
        {"[Advanced]\nBufferSize=\n", [](auto& s) { return s.advanced.bufferSize; }, 500},
        {"[advanced]\nbuffersize=1200\n", [](auto& s) { return s.advanced.bufferSize; }, 1200},
        {"[Speech]\nVolume=7\n", [](auto& s) { return s.speech.volume; }, 1},
        {"[Speech]\nVolume=no\n", [](auto& s) { return s.speech.volume; }, 0},
        {"[Speech]\nOutput=screen-reader\n",
         [](auto& s) { return static_cast<int>(s.speech.output); }, 1},
        {"[speech]\noutput=BOTH\n", [](auto& s) { return static_cast<int>(s.speech.output); }, 2},
        // An unknown way out is the default one, never silence.
        {"[Speech]\nOutput=braille\n", [](auto& s) { return static_cast<int>(s.speech.output); },
         0},
    };
    for (const Case& c : cases) {
        // The case text goes into the failure message, so a failing row can be told apart from the
        // others.
        EXPECT_NEAR(c.field(ReadText(c.text)), c.expected, 1e-6) << c.text;
    }
}

TEST(SettingsReadTest, CurrentSeekMustNameAnOfferedUnit) {
    struct Case {
        const char* text;
        int expected;
    };
    // An index that is out of range or names a unit not offered becomes the first offered unit.
    // For example, -1 with 1 s and 5 s offered gives 0, and 12 with only 1 min and 1 h offered
    // gives 4. With nothing offered at all the result is 1.
    const Case cases[] = {
        {"[Movement]\nCurrentSeek=3\n", 1},            // only 5 s offered by default
        {"[Movement]\nSeek5s=0\nCurrentSeek=3\n", 1},  // nothing offered
        {"[Movement]\nSeek30s=1\nCurrentSeek=3\n", 3},
        {"[Movement]\nSeek5s=0\nSeek1m=1\nSeek1h=1\nCurrentSeek=12\n", 4},
        {"[Movement]\nSeek1s=1\nCurrentSeek=-1\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadText(c.text).movement.currentSeek, c.expected) << c.text;
}

TEST(SettingsReadTest, CurrentEffectMustNameAnEnabledStreamEffect) {
    struct Case {
        const char* text;
        int expected;
    };
    // A disabled or out-of-range index falls to the first enabled stream effect, or to 0 when none
    // is. With Volume off and Rate on, 0 becomes 3; with Pitch on and the defaults kept, 4 becomes
    // 0.
    const Case cases[] = {
        {"[Effects]\nCurrentEffect=2\n", 0},
        {"[Effects]\nTempo=1\nCurrentEffect=2\n", 2},
        {"[Effects]\nVolume=0\nRate=1\nCurrentEffect=0\n", 3},
        {"[Effects]\nVolume=0\nCurrentEffect=1\n", 0},
        {"[Effects]\nPitch=1\nCurrentEffect=4\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadText(c.text).effects.currentEffect, c.expected) << c.text;
}

TEST(SettingsReadTest, StringsAreCutToTheirBuffers) {
    std::string longName(300, 'd');
    std::string longPath(600, 'p');
    // Each over-long value must be cut to its own field's limit rather than rejected, and the
    // sections after it must still be read.
    Settings s = ReadText("[Playback]\nDeviceName=" + longName + "\n[MIDI]\nSoundFont=" + longPath +
                          "\n[Downloads]\nPath=" + longPath + "\n[Video]\nVideoOutput=" + longName +
                          "\n[General]\nLanguage=francais\n");
    // 300 characters keep 255, and the 600-character paths keep 259 for the sound font and 511 for
    // the download folder. The video output keeps 63, and "francais" keeps its first 7 characters.
    EXPECT_EQ(s.playback.deviceName.size(), 255u);
    EXPECT_EQ(s.midi.soundFont.size(), 259u);
    EXPECT_EQ(s.downloads.path.size(), 511u);
    EXPECT_EQ(s.video.videoOutput.size(), 63u);
    EXPECT_EQ(s.general.language, "francai");
}

// Gives the fields values unlike their defaults, so a key that is not saved or not loaded makes
// the round-trip comparison fail. The braced lists follow each group's member order, so adding or
// reordering a member in a group means updating its list here.
Settings NonDefaultSettings() {
    Settings s;
    // The device name holds non-ASCII quote marks to check that the text survives saving and
    // reading unchanged.
    s.playback = {"Speakers «USB»",
                  250,
                  true,
                  true,
                  12,
                  false,
                  false,
                  true,
                  true,
                  0.05f,
                  false,
                  2.5f,
                  -3.5f,
                  45.5f,
                  1.25f,
                  true,
                  false,
                  2,
                  false,
                  false,
                  true};
    s.advanced = {1000, 20, 2, true, true, 60.5f, 1200.0f, 9000.0f};
    s.soundTouch = {false, 64, true, 40, 15, 10, true, 2};
    s.speedy = {false};
    s.signalsmith = {1, 8000};
    s.effects = {2, false, true, true, true, 2, 1};
    s.midi = {"/usr/share/sounds/sf2/FluidR3_GM.sf2", 256, true};
    s.youTube = {"/usr/bin/yt-dlp", "", true, true, 500, false};
    s.downloads = {"/home/u/Podcasts", true};
    s.recording = {"/home/u/Rec", "%H%M", 3, 320};
    s.speech = {true, false, false, false, SpeechOutput::kBoth};
    s.movement.seekUnits = {true,  false, true, false, false, false,
                            false, false, true, false, false, true};
    s.movement.chapterSeek = false;
    s.movement.currentSeek = 8;
    s.video = {false, "x11"};
    s.general = {"fr"};
    s.network.updateSigningKeys = "RWQaYfBPz12NvB5zJBqRCbgActdOB4BEWvGsmC4XH/6LDTDT9RnvlPW5";
    s.announcements = {kVerbosityTone,
                       kVerbositySilent,
                       kVerbosityTone,
                       kVerbositySilent,
                       kVerbosityTone,
                       80,
                       true};
    return s;
}

TEST(SettingsFileTest, EveryKeyRoundTrips) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    Settings saved = NonDefaultSettings();
    DspEffectSettings effects;
    effects.enabled = {false, true, true, false, true, false, true, true};
    effects.convolutionIR = "/home/u/ir/hall.wav";
    // Each parameter gets its own id plus 0.25, so the values are all distinct and a value saved
    // or read under the wrong id is caught.
    for (int id = kFirstDspParameter; id <= kLastDspParameter; ++id) {
        effects.parameters[id - kFirstDspParameter] = static_cast<float>(id) + 0.25f;
    }
    // One path has a space and a non-ASCII letter, to check that recent files keep their bytes
    // through the file.
    std::vector<std::string> recent = {"/a.mp3", "/b é.flac"};
    // The same store is given to save and load, so anything SaveSettings places in it is there for
    // LoadSettings.
    MemorySecretStore secrets;
    ASSERT_TRUE(SaveSettings(file, saved, effects, recent, secrets));

    Settings loaded = LoadSettings(file, secrets);
    saved.youTube.ytdlpPath.clear();  // detected anew at every start, never read back
    EXPECT_EQ(loaded, saved);
    // DSP effects and recent files are read back by their own loaders from the same file, not
    // through LoadSettings.
    DspEffectSettings loadedEffects = LoadDspEffectSettings(file);
    EXPECT_EQ(loadedEffects.enabled, effects.enabled);
    EXPECT_EQ(loadedEffects.convolutionIR, effects.convolutionIR);
    EXPECT_EQ(loadedEffects.parameters, effects.parameters);
    EXPECT_EQ(LoadRecentFiles(file), recent);
}

TEST(SettingsFileTest, WrittenFormsFollowTheFileConventions) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    Settings s;
    s.playback.volumeStep = 0.01f;
    s.playback.volume = 0.995f;
    s.playback.pitch = 1.0f;
    s.playback.rate = 1.0f;
    s.playback.tempo = -12.25f;
    s.effects.reverbAlgorithm = 3;
    s.youTube.ytdlpPath = "/opt/yt-dlp";
    DspEffectSettings effects;
    // Indices are parameter ids minus kFirstDspParameter, the same mapping the round-trip test
    // uses.
    effects.parameters[8 - kFirstDspParameter] = 0.5f;    // DX8 HF ratio
    effects.parameters[9 - kFirstDspParameter] = -10.0f;  // DX8 reverb mix
    MemorySecretStore secrets;
    ASSERT_TRUE(SaveSettings(file, s, effects, {}, secrets));
    IniDocument doc = LoadIniFile(file);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Fractions are written as rounded percent: step 0.01 gives 1 and volume 0.995 gives 100.
    // Pitch keeps one decimal, rate two and tempo one, so -12.25 becomes -12.2. The HF ratio keeps
    // three decimals and the mix two. Default values such as the EQ frequencies and the template
    // are written too, not skipped.
    const Case cases[] = {
        {"Playback", "VolumeStep", "1"},
        {"Playback", "Volume", "100"},
        {"Playback", "Pitch", "1.0"},
        {"Playback", "Tempo", "-12.2"},
        {"Playback", "Rate", "1.00"},
        {"Playback", "AllowAmplify", "0"},
        {"Playback", "BringToFront", "1"},
        {"Advanced", "EQBassFreq", "50.0"},
        {"Advanced", "EQTrebleFreq", "12000.0"},
        {"DSPEffects", "Reverb", "1"},
        {"DSPParams", "DX8ReverbHFRatio", "0.500"},
        {"DSPParams", "DX8ReverbMix", "-10.00"},
        {"YouTube", "YtdlpPath", "/opt/yt-dlp"},
        {"Recording", "Template", "%Y-%m-%d_%H-%M-%S"},
    };
    for (const Case& c : cases) {
        // A key that is absent fails through ASSERT_NE before it is dereferenced.
        const std::string* v = doc.find(c.section, c.key);
        ASSERT_NE(v, nullptr) << c.key;
        EXPECT_EQ(*v, c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(doc.find("DSPParams", "ReverbMix"), nullptr);  // no value, nothing written
}

TEST(SettingsFileTest, SaveWritesBackTheCorrectedValuesAndKeepsForeignKeys) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    // The file holds a comment, out-of-range values, a key the settings do not know, hotkeys and a
    // preset section. These let one save show correction and preservation together.
    WriteFile(file,
              "; hand notes\n[Playback]\nVolume=250\nVolumeStep=0\nCustom=keep\n"
              "[YouTube]\nYtdlpPath=/hand/edited\nYtdlpVersion=2024.03.10\n"
              "[Hotkeys]\nCount=1\nHotkey0=6,80,5\n[Preset_Loud]\nPitch=1.0000\n");
    MemorySecretStore secrets;
    Settings s = LoadSettings(file, secrets);
    EXPECT_FLOAT_EQ(s.playback.volume, 1.0f);
    // The stored YtdlpPath is never read back, so the loaded path is empty even though the file
    // has one.
    EXPECT_TRUE(s.youTube.ytdlpPath.empty());
    s.youTube.ytdlpPath = "/usr/bin/yt-dlp";
    // Empty DSP effects and recent files are passed, so only the settings keys are rewritten here.
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    IniDocument doc = LoadIniFile(file);
    // The clamped 1.0 is written as 100 and the replaced step as 1, so corrected values reach the
    // file.
    EXPECT_EQ(*doc.find("Playback", "Volume"), "100");
    EXPECT_EQ(*doc.find("Playback", "VolumeStep"), "1");
    // Keys and sections that the settings do not manage keep their text, including the preset's
    // four-decimal pitch.
    EXPECT_EQ(*doc.find("Playback", "Custom"), "keep");
    EXPECT_EQ(*doc.find("YouTube", "YtdlpPath"), "/usr/bin/yt-dlp");
    EXPECT_EQ(*doc.find("YouTube", "YtdlpVersion"), "2024.03.10");
    EXPECT_EQ(*doc.find("Hotkeys", "Hotkey0"), "6,80,5");
    EXPECT_EQ(*doc.find("Preset_Loud", "Pitch"), "1.0000");
    // The comment line, the section order and the key's place are kept; only the value changes.
    EXPECT_TRUE(ReadFile(file).starts_with("; hand notes\n[Playback]\nVolume=100\n"));
}

TEST(SettingsFileTest, LanguageIsSettledToEnglishOrFrenchAndWrittenBack) {
    struct Case {
        const char* stored;
        const char* systemLocale;
        const char* expected;
    };
    // A stored fr or en wins over the system locale. Any other stored value becomes en whatever
    // the locale, and only an empty value is settled from LC_ALL, giving fr for a French locale
    // and en otherwise.
    const Case cases[] = {
        {"fr", "en_US.UTF-8", "fr"},
        {"de", "fr_FR.UTF-8", "en"},
        {"", "fr_CA.UTF-8", "fr"},
        {"", "de_DE.UTF-8", "en"},
    };
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because the pointer from getenv may no longer hold it after setenv.
    std::string savedAll = saved ? saved : "";
    for (const Case& c : cases) {
        TempDir dir;
        auto file = dir / "Corvellum.ini";
        WriteFile(file, std::string("[General]\nLanguage=") + c.stored + "\n");
        setenv("LC_ALL", c.systemLocale, 1);
        MemorySecretStore secrets;
        Settings s = LoadSettings(file, secrets);
        EXPECT_EQ(s.general.language, c.expected) << c.stored << " " << c.systemLocale;
        // Loading also switches the process-wide interface language to the settled one.
        EXPECT_EQ(CurrentLanguage(), c.expected);
        ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
        EXPECT_EQ(*LoadIniFile(file).find("General", "Language"), c.expected);
    }
    if (saved) {
        setenv("LC_ALL", savedAll.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    // Loading changed the global language, so English is set again for the tests that follow.
    SetLanguage("en");
}

TEST(SettingsFileTest, SettingsPathFollowsTheUserFilesFolder) {
    TempDir dir;
    // SetProgramFolder changes process-wide state that SettingsPath reads.
    SetProgramFolder(dir.path());
    EXPECT_EQ(SettingsPath(), dir / "Corvellum.ini");
}

}  // namespace
}  // namespace corvellum
