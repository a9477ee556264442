// OK of the Options dialog: what it stores, what it ignores, and in which order the running
// player is told.
#include "options/options_apply.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "options/options_choices.h"
#include "options/options_form.h"

namespace corvellum {
namespace {

// Stands in for the running player: each notifying call is appended to calls as text with its
// arguments, so tests can check which calls came and in what order, while the query methods return
// the fields below or fixed values.
class RecordingHost : public OptionsHost {
  public:
    std::vector<std::string> calls;
    Settings* settings = nullptr;  // to see what was stored when each call came
    // Returned by currentDevice; it stays -1 until a test sets it.
    int device = -1;
    float currentVolume = 1.0f;
    // Copy of settings->playback.allowAmplify taken inside setVolume, showing whether the flag was
    // already stored when the volume call came.
    bool amplifyWhenVolumeSet = true;
    // Copy of the stored volume step taken inside switchOutput, for the same stored-before-called
    // check.
    float stepWhenOutputSwitched = 0;

    int currentDevice() const override { return device; }
    void switchOutput(int index) override {
        calls.push_back("switchOutput " + std::to_string(index));
        // This reads through settings, so the pointer must be set before ApplyOptionsForm reaches
        // this call; SetUp does that.
        stepWhenOutputSwitched = settings->playback.volumeStep;
    }
    void refreshTitle() override { calls.push_back("refreshTitle"); }
    float volume() const override { return currentVolume; }
    void setVolume(float v) override {
        // std::to_string of a float gives six decimals, so 1.0f becomes "1.000000" and the first
        // three characters "1.0" are kept; 2.5f would give "2.5".
        calls.push_back("setVolume " + std::to_string(v).substr(0, 3));
        amplifyWhenVolumeSet = settings->playback.allowAmplify;
    }
    // The bool converts to int here, so the record reads "fileTypes 1" or "fileTypes 0".
    void registerFileTypes(bool on) override { calls.push_back("fileTypes " + std::to_string(on)); }
    void setReverbAlgorithm(int a) override { calls.push_back("reverb " + std::to_string(a)); }
    void setDspEffectEnabled(int i, bool on) override {
        calls.push_back("dsp " + std::to_string(i) + "=" + std::to_string(on));
    }
    void applyBufferConfig(int b, int u) override {
        calls.push_back("buffer " + std::to_string(b) + "/" + std::to_string(u));
    }
    void legacyVolumeChanged(bool on) override { calls.push_back("legacy " + std::to_string(on)); }
    void applyLanguage(const std::string& code) override { calls.push_back("language " + code); }
    void showInformation(const std::string& text, const std::string& caption) override {
        calls.push_back("info " + caption + ": " + text);
    }
    void saveSettings() override { calls.push_back("save"); }
    // These overrides return empty or zero results and record nothing, so they never appear in
    // calls.
    bool dspEffectEnabled(int) const override { return false; }
    std::string convolutionIR() const override { return {}; }
    void useImpulseResponse(const std::string&) override {}
    void saveHotkeys() override {}
    void resetSortOrders() override {}
    double youTubeCacheMegabytes() override { return 0; }
    int clearYouTubeCache() override { return 0; }
    void speak(const std::string&) override {}

    // Counts recorded calls that start with prefix: rfind from position 0 can only match at the
    // start, and the bool adds 0 or 1.
    int countOf(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    // Gives the position of the first call starting with prefix, or -1 when none does.
    int indexOf(const std::string& prefix) const {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        }
        return -1;
    }
};

// Each test gets fresh Settings, host and form, and the host reads the same Settings that the
// apply step writes.
class OptionsOk : public ::testing::Test {
  protected:
    // English is both the running and the stored language, so Ok sees no language change unless a
    // test picks another line.
    void SetUp() override {
        SetLanguage("en");
        settings.general.language = "en";
        host.settings = &settings;
        sources.devices = {
            {1, "Speakers", true, true}, {2, "Broken", false, false}, {3, "Headset", false, true}};
        // The last argument is the Music folder that an empty recording folder is replaced with.
        form = FillOptionsForm(settings, sources, "/home/u/Music");
    }
    // Passes the running language so ApplyOptionsForm can tell whether the chosen language differs
    // from it.
    void Ok() { ApplyOptionsForm(form, settings, host, std::string(CurrentLanguage())); }

    Settings settings;
    RecordingHost host;
    OptionsFormSources sources;
    OptionsForm form;
};

TEST_F(OptionsOk, TypedNumbersOutsideTheirRangesLeaveTheOldValue) {
    struct Case {
        const char* what;
        // Pointer to the form's text field that the case types into.
        std::string OptionsForm::*edit;
        const char* typed;
        // Reads back the stored number that the case checks.
        std::function<double(const Settings&)> stored;
        double expected;
    };
    // After a refused input the expected value is what a fresh Settings holds, and the in-range
    // rows, including the edges at 100 and 2000, show that the same field does take a good value;
    // "12x" is refused while " 64 " is taken, so blanks around a number pass but trailing letters
    // do not.
    const std::vector<Case> cases = {
        {"overlap too big", &OptionsForm::overlapMs, "300",
         [](auto& s) { return s.soundTouch.overlapMs; }, 8},
        {"overlap in range", &OptionsForm::overlapMs, "40",
         [](auto& s) { return s.soundTouch.overlapMs; }, 40},
        {"sequence above 200", &OptionsForm::sequenceMs, "201",
         [](auto& s) { return s.soundTouch.sequenceMs; }, 82},
        {"seek window at its top", &OptionsForm::seekWindowMs, "100",
         [](auto& s) { return s.soundTouch.seekWindowMs; }, 100},
        {"bass not a number", &OptionsForm::eqBass, "abc",
         [](auto& s) { return s.advanced.eqBassFreq; }, 50},
        {"bass in range", &OptionsForm::eqBass, "120.5",
         [](auto& s) { return s.advanced.eqBassFreq; }, 120.5},
        {"mid above 5k", &OptionsForm::eqMid, "6000", [](auto& s) { return s.advanced.eqMidFreq; },
         1000},
        {"treble at its floor", &OptionsForm::eqTreble, "2000",
         [](auto& s) { return s.advanced.eqTrebleFreq; }, 2000},
        {"tonality too high", &OptionsForm::tonalityLimit, "20001",
         [](auto& s) { return s.signalsmith.tonalityLimit; }, 0},
        {"tonality in range", &OptionsForm::tonalityLimit, "8000",
         [](auto& s) { return s.signalsmith.tonalityLimit; }, 8000},
        {"no voices", &OptionsForm::maxVoices, "0", [](auto& s) { return s.midi.maxVoices; }, 128},
        {"most voices", &OptionsForm::maxVoices, "1000", [](auto& s) { return s.midi.maxVoices; },
         1000},
        {"cache limit with letters", &OptionsForm::cacheLimitMB, "12x",
         [](auto& s) { return s.youTube.cacheLimitMB; }, 0},
        {"cache limit with blanks", &OptionsForm::cacheLimitMB, " 64 ",
         [](auto& s) { return s.youTube.cacheLimitMB; }, 64},
        {"negative rewind", &OptionsForm::rewindOnPauseMs, "-5",
         [](auto& s) { return s.playback.rewindOnPauseMs; }, 0},
        {"any unsigned rewind", &OptionsForm::rewindOnPauseMs, "90000",
         [](auto& s) { return s.playback.rewindOnPauseMs; }, 90000},
    };
    for (const Case& c : cases) {
        // Rebuilds the fixture each time, so calls and the form from the previous case do not
        // carry over.
        SetUp();
        // Starts from defaults; the language is set back to "en" so it matches the running
        // language and no language notice comes.
        settings = Settings{};
        settings.general.language = "en";
        form = FillOptionsForm(settings, sources, "/m");
        // Writes the typed text through the member pointer, for example form.overlapMs = "300".
        form.*c.edit = c.typed;
        Ok();
        // EXPECT_FLOAT_EQ lets float and integer fields be checked through one double.
        EXPECT_FLOAT_EQ(c.stored(settings), c.expected) << c.what;
    }
}

TEST_F(OptionsOk, TurningAmplifyOffCutsTheVolumeAfterTheFlagIsStored) {
    // Stores amplify as on and refills the form so that its box starts ticked.
    settings.playback.allowAmplify = true;
    form = FillOptionsForm(settings, sources, "/m");
    // A volume above 1.0, which Ok must cut to 1.0 once amplify is switched off.
    host.currentVolume = 2.5f;
    form.allowAmplify = false;
    Ok();
    EXPECT_EQ(host.countOf("setVolume 1.0"), 1);
    EXPECT_FALSE(host.amplifyWhenVolumeSet) << "the volume operation must already see amplify off";
    EXPECT_FALSE(settings.playback.allowAmplify);

    // Two cases with no cut: amplify off at 0.8, which is already at or below 1.0, and amplify
    // back on at 2.5, where nothing needs cutting.
    for (auto [amplify, volume] : {std::pair{false, 0.8f}, std::pair{true, 2.5f}}) {
        host.calls.clear();
        host.currentVolume = volume;
        form.allowAmplify = amplify;
        Ok();
        EXPECT_EQ(host.countOf("setVolume"), 0) << amplify << " " << volume;
    }
}

TEST_F(OptionsOk, AppliesInItsFixedOrderThenSaves) {
    // The current device is 1 while the form picks Headset, whose index is 3, so a switch is
    // expected.
    host.device = 1;
    form.deviceLine = 1;  // Headset
    settings.playback.allowAmplify = true;
    host.currentVolume = 2.0f;
    form.allowAmplify = false;
    form.registerFileTypes = true;
    form.reverbAlgorithm = 2;
    // Only index 6 is ticked; the expected list still holds one dsp call for each index from 1 to
    // 7, in order.
    form.dspEffects[6] = true;
    form.legacyVolume = true;
    form.bufferSizeLine = 0;
    form.volumeStepLine = 3;
    form.languageLine = 1;
    Ok();
    // Makes sure the global language is English again for the tests that follow.
    SetLanguage("en");

    // The fixed order is title, output, volume cut, file types, reverb, each effect, buffers,
    // legacy volume and language; "setVolume 1.0" comes from turning amplify off at volume 2.0.
    const std::vector<std::string> expected = {
        "refreshTitle", "switchOutput 3", "setVolume 1.0",  "fileTypes 1", "reverb 2",
        "dsp 1=0",      "dsp 2=0",        "dsp 3=0",        "dsp 4=0",     "dsp 5=0",
        "dsp 6=1",      "dsp 7=0",        "buffer 100/100", "legacy 1",    "language fr",
    };
    // Two more calls follow the fixed list: the language notice and the final save.
    ASSERT_GE(host.calls.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + expected.size()),
              expected);
    // Only the caption is fixed here; the notice text is not checked.
    EXPECT_EQ(host.calls[expected.size()].rfind("info Corvellum: ", 0), 0u);
    EXPECT_EQ(host.calls.back(), "save");
    EXPECT_FLOAT_EQ(host.stepWhenOutputSwitched, 0.10f) << "step 4 comes before the device";
    EXPECT_EQ(settings.playback.deviceName, "Headset");
    EXPECT_EQ(settings.advanced.bufferSize, 100);
}

TEST_F(OptionsOk, LanguageNoticeOnlyWhenTheLanguageChanges) {
    form.languageLine = 1;
    Ok();
    EXPECT_EQ(host.countOf("info Corvellum: "), 1);
    EXPECT_EQ(settings.general.language, "fr");
    SetLanguage("fr");  // what the real host's applyLanguage does

    host.calls.clear();
    form = FillOptionsForm(settings, sources, "/m");
    EXPECT_EQ(form.languageLine, 1);
    Ok();
    EXPECT_EQ(host.countOf("info"), 0);
    EXPECT_EQ(host.countOf("language"), 0);
    // Puts the global language back for the other tests.
    SetLanguage("en");
}

TEST_F(OptionsOk, DeviceListAndSwitching) {
    // Disabled devices are not offered; the default device's line is shown while the default
    // is in use, and leaving it there neither restarts the output nor pins its name.
    ASSERT_EQ(form.devices.size(), 2u);
    EXPECT_EQ(form.devices[1].name, "Headset");
    EXPECT_EQ(form.deviceLine, 0);
    Ok();
    EXPECT_EQ(host.countOf("switchOutput"), 0);
    EXPECT_EQ(settings.playback.deviceName, "");

    // Index 3 is Headset, the second offered line.
    sources.currentDevice = 3;
    EXPECT_EQ(FillOptionsForm(settings, sources, "/m").deviceLine, 1);
    sources.currentDevice = 99;  // not listed: the first line
    EXPECT_EQ(FillOptionsForm(settings, sources, "/m").deviceLine, 0);
    sources.devices.clear();
    // With no devices there is no line to select, shown as -1.
    EXPECT_EQ(FillOptionsForm(settings, sources, "/m").deviceLine, -1);
}

TEST_F(OptionsOk, CurrentSeekUnitAndEffectFollowWhatIsStillOffered) {
    struct Case {
        int current;
        std::vector<int> offered;
        bool chapters;
        int expected;
    };
    // Rows with 12 follow chapterSeek: with it off, the first offered unit replaces 12, and with
    // it on, 12 stays; a current unit that is no longer offered gives way to the lowest ticked
    // one.
    const Case cases[] = {
        {1, {1, 3}, false, 1},  // still offered
        {1, {3, 9}, false, 3},  // first offered
        {12, {4}, false, 4},    // chapters switched off
        {12, {}, true, 12},     // chapters stay
        {2, {}, false, 2},      // nothing offered: unchanged
    };
    // The cases share one fixture, but each sets the current unit and every box itself.
    for (const Case& c : cases) {
        settings.movement.currentSeek = c.current;
        form.seekUnits.fill(false);
        for (int u : c.offered) form.seekUnits[u] = true;
        form.chapterSeek = c.chapters;
        Ok();
        EXPECT_EQ(settings.movement.currentSeek, c.expected) << c.current;
    }

    settings.effects.currentEffect = 0;
    // Stream effects 2 and 3 are offered and the current 0 is not, so the first offered one, 2,
    // replaces it.
    form.streamEffects = {false, false, true, true};
    Ok();
    EXPECT_EQ(settings.effects.currentEffect, 2);
    settings.effects.currentEffect = 9;  // a DSP parameter: left alone
    Ok();
    EXPECT_EQ(settings.effects.currentEffect, 9);
}

TEST_F(OptionsOk, FileTypesChangeOnlyWhenTheBoxChanges) {
    // The box still matches the stored setting, so no call is made.
    Ok();
    EXPECT_EQ(host.countOf("fileTypes"), 0);
    form.registerFileTypes = true;
    Ok();
    // The second Ok finds the ticked box already stored and calls nothing, so only one "fileTypes
    // 1" is recorded.
    Ok();
    form.registerFileTypes = false;
    Ok();
    EXPECT_EQ(host.countOf("fileTypes 1"), 1);
    EXPECT_EQ(host.countOf("fileTypes 0"), 1);
}

TEST_F(OptionsOk, VerbosityAndSleepExtensionGoBothWays) {
    settings.announcements.trackChanges = kVerbosityTone;
    settings.announcements.downloads = kVerbositySilent;
    settings.announcements.toneLevel = 70;
    form = FillOptionsForm(settings, sources, "/home/u/Music");
    EXPECT_EQ(form.verbosity, (std::array<int, 5>{0, 0, 1, 0, 2}));
    EXPECT_EQ(ChoiceValue(ToneLevelPercents(), form.toneLevelLine), 70);
    EXPECT_FALSE(form.sleepExtendOnKey);

    form.verbosity = {2, 1, 0, 1, 7};  // a line past the list stays in range
    form.toneLevelLine = 0;
    form.sleepExtendOnKey = true;
    Ok();
    const AnnouncementsSection& a = settings.announcements;
    EXPECT_EQ(a.transport, kVerbositySilent);
    EXPECT_EQ(a.volumeAndEffects, kVerbosityTone);
    EXPECT_EQ(a.trackChanges, kVerbositySpoken);
    EXPECT_EQ(a.streamTitles, kVerbosityTone);
    EXPECT_EQ(a.downloads, kVerbositySilent);
    EXPECT_EQ(a.toneLevel, 10);
    EXPECT_TRUE(a.sleepExtendOnKey);
}

TEST_F(OptionsOk, SpeechOutputGoesBothWays) {
    settings.speech.output = SpeechOutput::kBoth;
    form = FillOptionsForm(settings, sources, "/home/u/Music");
    // kBoth is the third line.
    EXPECT_EQ(form.speechOutputLine, 2);
    form.speechOutputLine = 1;
    Ok();
    EXPECT_EQ(settings.speech.output, SpeechOutput::kScreenReader);
    form.speechOutputLine = 9;  // past the list: the last line
    Ok();
    EXPECT_EQ(settings.speech.output, SpeechOutput::kBoth);
}

TEST(OptionsForm, FillsCombosWithTheirFallbacks) {
    Settings s;
    // 0.03 is not in the step list, so a fallback line is used; the expectations below give each
    // field's fallback value.
    s.playback.volumeStep = 0.03f;
    s.playback.rememberPosMinutes = 7;
    s.advanced.bufferSize = 400;
    s.advanced.updatePeriod = 7;
    s.recording.bitrate = 100;
    s.soundTouch.aaFilterLength = 48;
    OptionsFormSources sources;
    sources.convolutionIR = "/home/u/irs/hall.wav";
    // Settings is passed so that the form can also write the recording folder back, as checked
    // below.
    const OptionsForm f = FillOptionsForm(s, sources, "/home/u/Music");
    EXPECT_EQ(ChoiceValue(VolumeStepPercents(), f.volumeStepLine), 2);
    EXPECT_EQ(ChoiceValue(RememberPosMinutes(), f.rememberPosLine), 0);
    EXPECT_EQ(ChoiceValue(BufferSizesMs(), f.bufferSizeLine), 500);
    EXPECT_EQ(ChoiceValue(UpdatePeriodsMs(), f.updatePeriodLine), 100);
    EXPECT_EQ(ChoiceValue(RecordingBitrates(), f.bitrateLine), 192);
    EXPECT_EQ(ChoiceValue(AAFilterLengths(), f.aaFilterLengthLine), 32);
    EXPECT_EQ(f.eqBass, "50");
    EXPECT_EQ(f.impulseResponseName, "hall.wav");
    // Backslash separators are split as well, so Windows-style paths give their file name.
    EXPECT_EQ(FileNamePart("C:\\irs\\room.wav"), "room.wav");
    // The empty recording folder becomes the Music folder at once, in Settings too.
    EXPECT_EQ(f.recordingPath, "/home/u/Music");
    EXPECT_EQ(s.recording.path, "/home/u/Music");

    // 0.15 is in the list as 15, so an exact value is found; the empty Music folder no longer
    // matters because the recording path is already set.
    s.playback.volumeStep = 0.15f;
    EXPECT_EQ(ChoiceValue(VolumeStepPercents(), FillOptionsForm(s, sources, "").volumeStepLine),
              15);
}

TEST(OptionsNumbers, FollowCsAtoiAndAtof) {
    // Leading blanks are skipped and reading stops at the first non-digit.
    EXPECT_EQ(LeadingInt("  42abc"), 42);
    EXPECT_EQ(LeadingInt("-17"), -17);
    EXPECT_EQ(LeadingInt("abc"), 0);
    // Overflow saturates at INT_MAX rather than wrapping.
    EXPECT_EQ(LeadingInt("99999999999"), 2147483647);
    // Trailing unit text is ignored.
    EXPECT_DOUBLE_EQ(LeadingDouble("12.5Hz"), 12.5);
    // WholeNumber refuses a minus sign, empty text and an eleven-digit value.
    EXPECT_FALSE(WholeNumber("-1"));
    EXPECT_FALSE(WholeNumber(""));
    EXPECT_FALSE(WholeNumber("99999999999"));
}

}  // namespace
}  // namespace corvellum
