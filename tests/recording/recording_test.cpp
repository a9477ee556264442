/*
 * Drives a Recorder end to end on a real engine with a null output. A one-second 440 Hz stereo
 * tone plays while ToggleRecording, StopRecording and CheckRecordingEnded start and end
 * recordings, and the resulting files are decoded back and measured. The fixture injects a fixed
 * clock, a speech log, a UI port that collects message boxes and a refresh counter, so each test
 * can check what was said, shown and refreshed alongside the file. Tests that free their stream
 * reset the handle to 0 so that TearDown does not free it a second time.
 */
#include "audio/recording.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/effect_volume.h"
#include "support/recording_ui_port.h"
#include "support/temp_dir.h"
#include "support/wav_audio.h"

namespace corvellum {
namespace {

// Records every announcement in order and ignores the interrupt flag. The using declaration keeps
// the base class's other announce overloads visible beside this override.
class SpokenLog : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override { said.emplace_back(text); }
    std::vector<std::string> said;
};

// The clock is fixed at 2024-03-05 09:00, so the fixture's template always expands to
// "rec_20240305" and consecutive recordings in one test get the same base name.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    return t;
}

class RecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::OutputConfig config;
        config.fastAsPossible = true;
        ASSERT_TRUE(engine::InitOutputByName("null", config)) << engine::LastError();
        // The tone is one second at 44100 Hz in two channels, so each decoded file is expected to
        // hold about 44100 frames, two channels and a 440 Hz pitch.
        ASSERT_TRUE(test::WriteWav(dir / "tone.wav", test::MakeTone(440, 1.0, 44100, 2)));
        rec.announcer = &spoken;
        rec.ui = &ui;
        rec.now = FixedTime;
        // Each successful start and each stop adds one refresh, so four formats give 8 and a
        // failed start gives 0.
        rec.refreshStatus = [this] { ++refreshes; };
        settings.path = (dir / "out").string();
        // The template mixes an English and a French placeholder; both expand, giving rec_20240305
        // plus the format's extension.
        settings.filenameTemplate = "rec_{year}{mois}{day}";
    }
    void TearDown() override {
        if (stream) engine::FreeStream(stream);
        engine::FreeOutput();
    }

    engine::Handle OpenTone() {
        stream =
            engine::CreateSourceStream(engine::CreateFileSource((dir / "tone.wav").string(), 0));
        return stream;
    }

    void PlayToEnd() {
        ASSERT_TRUE(engine::Play(stream));
        // Polls every 2 ms for at most 10 seconds; the assertion below fails if the stream still
        // has not stopped.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine::IsActive(stream) != engine::ActiveState::kStopped &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(engine::IsActive(stream), engine::ActiveState::kStopped);
    }

    // Decodes the file with ffmpeg into float WAV.
    test::Audio Decode(const std::filesystem::path& file) {
        // Every call overwrites the same decoded.wav. Converting to 32-bit float lets WAV, MP3,
        // OGG and FLAC be measured the same way.
        const auto wav = dir / "decoded.wav";
        EXPECT_TRUE(test::RunFfmpeg({"-i", file.string(), "-c:a", "pcm_f32le", wav.string()}));
        test::Audio audio;
        EXPECT_TRUE(test::ReadWav(wav, &audio));
        return audio;
    }

    test::TempDir dir;
    SpokenLog spoken;
    test::RecordingUiPort ui;
    Recorder rec;
    RecordingSection settings;
    engine::Handle stream = 0;
    int refreshes = 0;
};

TEST_F(RecordingTest, EachFormatRecordsWhatPlaysUnderTheTemplateName) {
    const char* names[] = {"rec_20240305.wav", "rec_20240305.mp3", "rec_20240305.ogg",
                           "rec_20240305.flac"};
    // Format indexes 0 to 3 map to WAV, MP3, OGG and FLAC. Each pass opens a fresh stream, records
    // it to the end and frees it before decoding.
    for (int format = 0; format < 4; ++format) {
        settings.format = format;
        ASSERT_NE(OpenTone(), 0u);
        ToggleRecording(rec, stream, settings);
        ASSERT_TRUE(IsRecording(rec)) << format;
        EXPECT_EQ(rec.file, dir / "out" / names[format]);
        PlayToEnd();
        ToggleRecording(rec, stream, settings);
        EXPECT_FALSE(IsRecording(rec));
        engine::FreeStream(stream);
        stream = 0;

        const test::Audio audio = Decode(rec.file);
        EXPECT_EQ(audio.channels, 2) << names[format];
        // For every format, the decoded length may differ from one second by up to 0.06 s.
        EXPECT_NEAR(audio.frames() / 44100.0, 1.0, 0.06) << names[format];
        EXPECT_NEAR(test::EstimateFrequency(audio), 440.0, 5.0) << names[format];
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(spoken.said, (std::vector<std::string>{"Recording started", "Recording stopped",
                                                     "Recording started", "Recording stopped",
                                                     "Recording started", "Recording stopped",
                                                     "Recording started", "Recording stopped"}));
    EXPECT_EQ(refreshes, 8);
}

TEST_F(RecordingTest, ASecondRecordingInTheSameSecondGetsItsOwnFile) {
    ASSERT_NE(OpenTone(), 0u);
    ToggleRecording(rec, stream, settings);
    // Start, stop, then start again with the clock unchanged: the second file finds
    // rec_20240305.wav taken and gets the _2 suffix.
    ToggleRecording(rec, stream, settings);
    const auto first = rec.file;
    ToggleRecording(rec, stream, settings);
    EXPECT_EQ(first, dir / "out" / "rec_20240305.wav");
    EXPECT_EQ(rec.file, dir / "out" / "rec_20240305_2.wav");
    // Closes the second recording, which is still running, before TearDown frees the stream.
    StopRecording(rec);
}

TEST_F(RecordingTest, AFailedCompressedEncoderFallsBackToWav) {
    const std::pair<int, const char*> cases[] = {
        {1, "MP3 encoding failed.\nFalling back to WAV format."},
        {2, "OGG encoding failed.\nFalling back to WAV format."},
        {3, "FLAC encoding failed.\nFalling back to WAV format."},
    };
    // Replaces the encoder start so that every compressed kind fails after leaving a partial file
    // at its path, while WAV still goes through the real engine.
    rec.startEncoder = [](engine::Handle s, engine::EncoderKind kind, const std::string& options,
                          const std::string& path) -> engine::Handle {
        if (kind != engine::EncoderKind::kWav) {
            test::WriteFile(path, "torn");  // what a failing encoder may leave behind
            return 0;
        }
        return engine::StartEncoder(s, kind, options, path);
    };
    for (const auto& [format, warning] : cases) {
        settings.format = format;
        // Each format gets its own folder, so the directory listing below sees only that pass's
        // files.
        settings.path = (dir / ("f" + std::to_string(format))).string();
        ASSERT_NE(OpenTone(), 0u);
        ToggleRecording(rec, stream, settings);
        ASSERT_TRUE(IsRecording(rec));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, warning);
        EXPECT_EQ(ui.messages.back().caption, "Corvellum");
        EXPECT_EQ(ui.messages.back().icon, MessageIcon::kWarning);
        EXPECT_EQ(rec.file.extension(), ".wav");
        StopRecording(rec);
        engine::FreeStream(stream);
        stream = 0;
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(settings.path)) {
            files.push_back(e.path().filename().string());
        }
        // Only the WAV remains; the partial file left by the failed encoder is no longer in the
        // folder.
        EXPECT_EQ(files, std::vector<std::string>{"rec_20240305.wav"});
    }
}

TEST_F(RecordingTest, AnUnwritableFolderShowsTheErrorAndLeavesNothing) {
    // A plain file stands where a parent folder is needed, so neither the folder nor any file
    // inside it can be created.
    test::WriteFile(dir / "blocker", "a file where the folder should be");
    settings.path = (dir / "blocker" / "sub").string();
    settings.format = 1;
    ASSERT_NE(OpenTone(), 0u);
    ToggleRecording(rec, stream, settings);
    EXPECT_FALSE(IsRecording(rec));
    EXPECT_EQ(rec.encoderHandle, 0u);
    // The first message is a warning and the second is an error carrying the engine's file-open
    // code. Nothing is announced or refreshed because no recording started.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(ui.messages[1].text,
              "Failed to start recording (error " + std::to_string(engine::kErrorFileOpen) + ")");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::kError);
    EXPECT_TRUE(spoken.said.empty());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(RecordingTest, TheRecordingEndsWithItsStreamAndSaysSo) {
    ASSERT_NE(OpenTone(), 0u);
    ToggleRecording(rec, stream, settings);
    ASSERT_TRUE(engine::Play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // While the stream lives and plays, the check reports no end and the recording goes on.
    EXPECT_FALSE(CheckRecordingEnded(rec));
    EXPECT_TRUE(IsRecording(rec));

    engine::FreeStream(stream);  // the next item opens, or playback stops
    stream = 0;
    // The check reports the end once and announces it; after that it returns false because no
    // recording remains.
    EXPECT_TRUE(CheckRecordingEnded(rec));
    EXPECT_FALSE(IsRecording(rec));
    EXPECT_EQ(spoken.said.back(), "Recording stopped");
    EXPECT_FALSE(CheckRecordingEnded(rec));
    test::Audio audio = Decode(rec.file);
    EXPECT_GT(audio.frames(), 0u);

    // The toggle now starts a new recording instead of stopping a dead one.
    ASSERT_NE(OpenTone(), 0u);
    ToggleRecording(rec, stream, settings);
    EXPECT_TRUE(IsRecording(rec));
    EXPECT_EQ(spoken.said.back(), "Recording started");
    StopRecording(rec);
}

TEST_F(RecordingTest, NothingPlayingOrAStaleStreamStartsNothing) {
    // A zero handle is refused before any stream query, with its own announcement.
    ToggleRecording(rec, 0, settings);
    EXPECT_EQ(spoken.said, std::vector<std::string>{"Nothing to record"});
    ASSERT_NE(OpenTone(), 0u);
    engine::FreeStream(stream);
    // The handle was freed just before this call, so the stream query fails and nothing starts.
    ToggleRecording(rec, stream, settings);
    stream = 0;
    EXPECT_EQ(spoken.said.back(), "Cannot get stream info");
    EXPECT_FALSE(IsRecording(rec));
    StopRecording(rec);  // no recording: says nothing
    EXPECT_EQ(spoken.said.size(), 2u);
}

TEST_F(RecordingTest, AnEmptyPathRecordsIntoTheMusicFolder) {
    const std::string home = (dir / "home").string();
    // HOME and XDG_CONFIG_HOME are copied into strings before they change, because the pointers
    // getenv returns may be overwritten by later setenv calls.
    const char* oldHome = getenv("HOME");
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string savedConfig = oldConfig ? oldConfig : "";
    std::filesystem::create_directories(dir / "home" / ".config");
    // With XDG_CONFIG_HOME unset, the user-dirs file is looked up under $HOME/.config, and the
    // $HOME inside it expands to the test's home folder.
    test::WriteFile(dir / "home" / ".config" / "user-dirs.dirs",
                    "XDG_MUSIC_DIR=\"$HOME/Musique\"\n");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    settings.path.clear();
    ASSERT_NE(OpenTone(), 0u);
    ToggleRecording(rec, stream, settings);
    StopRecording(rec);
    // The environment is restored before the expectations run, so a failed check does not leave it
    // changed.
    setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    EXPECT_EQ(rec.file, dir / "home" / "Musique" / "rec_20240305.wav");
    EXPECT_TRUE(std::filesystem::exists(rec.file));
}

// A scheduled recording mutes the player and records; a manual one may run with the volume
// amplified. Either way the file holds the stream as decoded and effected, not the volume.
TEST_F(RecordingTest, RecordingTapsTheStreamBeforeVolumeAndMute) {
    struct Case {
        bool legacy;
        float volume;
        bool muted;
    };
    // Returns the largest absolute sample over all channels.
    const auto peak = [](const test::Audio& a) {
        float p = 0.0f;
        for (float x : a.samples) p = std::max(p, std::fabs(x));
        return p;
    };
    int n = 0;
    // Covers muted, amplified and attenuated streams in both volume modes; each case records into
    // its own folder.
    for (const Case& c : {Case{false, 1.0f, true}, Case{true, 1.0f, true}, Case{false, 4.0f, false},
                          Case{true, 4.0f, false}, Case{false, 0.3f, false}}) {
        settings.path = (dir / ("tap" + std::to_string(n++))).string();
        ASSERT_NE(OpenTone(), 0u);
        // Volume and mute are applied before recording starts. A tap after the volume would peak
        // near 2.0 at volume 4 and near 0.15 at 0.3, yet the file must still peak at 0.5.
        ApplyStreamVolume(stream, c.volume, c.muted, c.legacy);
        ToggleRecording(rec, stream, settings);
        ASSERT_TRUE(IsRecording(rec));
        PlayToEnd();
        StopRecording(rec);
        engine::FreeStream(stream);
        stream = 0;
        test::Audio recorded;
        ASSERT_TRUE(test::ReadWav(rec.file, &recorded));
        EXPECT_NEAR(recorded.frames() / 44100.0, 1.0, 0.01);
        // MakeTone's amplitude is 0.5.
        EXPECT_NEAR(peak(recorded), 0.5f, 0.01f) << c.legacy << " " << c.volume << " " << c.muted;
        EXPECT_NEAR(test::EstimateFrequency(recorded), 440.0, 5.0);
    }
}

}  // namespace
}  // namespace corvellum
