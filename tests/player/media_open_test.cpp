// Opening files: the state the opener leaves, the SoundTouch fallback, the error boxes, video
// files without a video engine, and remembered positions of long files.
#include <memory>

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "player_fixture.h"
#include "storage/database_positions.h"

namespace corvellum::test {
namespace {

// Opens a 3-second 22050 Hz tone and checks everything the opener leaves behind: a playing tempo
// stream, a tag stream and an end sync, no open-in-progress flag, and the volume applied to the
// new stream.
TEST_F(PlayerTest, OpenedFilePlaysThroughSoundTouchWhichOwnsTheSource) {
    StartOutput();
    const std::string path = WriteTone("tone.wav", 3.0, 22050);
    // A volume of 0.5 is used so that the value on the stream, 0.25, cannot be mistaken for the
    // setting itself; the fixture's Volume() multiplies the volume attribute by the gain.
    ctx_.settings.playback.volume = 0.5f;
    ASSERT_TRUE(PlayerOpenFile(ctx_, path));

    const PlayerState& s = ctx_.state;
    EXPECT_EQ(s.mediaKind, kMediaAudio);
    EXPECT_NE(s.playStream, 0u);
    EXPECT_EQ(s.sourceStream, 0u);  // handed to the tempo stream
    EXPECT_NE(s.tagStream, 0u);
    EXPECT_NE(s.endSync, 0u);
    EXPECT_FALSE(s.opening);
    EXPECT_FALSE(s.isLive);
    // The recorded source rate is the file's own 22050, not the rate of the null output device.
    EXPECT_FLOAT_EQ(s.sourceRate, 22050.0f);
    EXPECT_EQ(engine::IsActive(s.playStream), engine::ActiveState::kPlaying);
    // The 3-second length comes from the source file even though playback runs through the tempo
    // stream.
    EXPECT_NEAR(PlayerLength(ctx_), 3.0, 0.01);
    EXPECT_NEAR(Volume(), 0.25, 1e-6);  // without an effect chain: volume squared
    // The refreshTitle hook wired in the fixture's SetUp counts these calls, so a successful open
    // must refresh the title at least once.
    EXPECT_GE(titleRefreshes_, 1);
    EXPECT_TRUE(ui_.messages.empty());

    // A second open replaces the first stream.
    const engine::Handle first = s.playStream;
    // Reopening the very same path still builds a new stream rather than reusing the old one.
    ASSERT_TRUE(PlayerOpenFile(ctx_, path));
    EXPECT_NE(s.playStream, first);
    // The old handle reports stopped, and the query leaves kErrorHandle as the last error, so the
    // engine rejects the handle as invalid instead of keeping a paused stream.
    EXPECT_EQ(engine::IsActive(first), engine::ActiveState::kStopped);
    EXPECT_EQ(engine::LastError(), engine::kErrorHandle);
}

// Builds nothing: stands in for a processor kind whose stream cannot be made.
class FailingProcessor : public TempoProcessor {
  public:
    // Keeps the requested kind so kind() reports it, which lets the fallback test tell the failing
    // processor from a real one.
    explicit FailingProcessor(int kind) : kind_(kind) {}
    // A zero handle from create is the failure that makes the opener try another processor or give
    // up.
    std::uint32_t create(std::uint32_t, float) override { return 0; }
    void release() override {}
    void setTempo(float) override {}
    void setPitch(float) override {}
    void setRate(float) override {}
    float tempo() const override { return 0; }
    float pitch() const override { return 0; }
    float rate() const override { return 1; }
    bool isActive() const override { return false; }
    int kind() const override { return kind_; }
    double lengthSeconds() const override { return 0; }
    double positionSeconds() const override { return 0; }
    void seek(double) override {}
    std::uint32_t sourceHandle() const override { return 0; }

  private:
    int kind_;
};

// When only Signalsmith fails, the opener falls back to SoundTouch without a message box and
// leaves the stored algorithm setting untouched.
TEST_F(PlayerTest, FailedSignalsmithStreamFallsBackToSoundTouchAndKeepsTheSetting) {
    StartOutput();
    // Only the Signalsmith kind is replaced here; every other kind still gets a real processor
    // from MakeTempoProcessor. TearDown resets the factory with an empty one.
    SetTempoProcessorFactory([](int kind) -> std::unique_ptr<TempoProcessor> {
        if (kind == kTempoSignalsmith) return std::make_unique<FailingProcessor>(kind);
        return MakeTempoProcessor(kind);
    });
    ctx_.settings.advanced.tempoAlgorithm = kTempoSignalsmith;
    ASSERT_TRUE(PlayerOpenFile(ctx_, WriteTone("tone.wav", 1.0)));
    EXPECT_EQ(CurrentTempoProcessor()->kind(), kTempoSoundTouch);
    // The fallback affects only the processor in use; the stored setting is not overwritten.
    EXPECT_EQ(ctx_.settings.advanced.tempoAlgorithm, kTempoSignalsmith);
    EXPECT_EQ(ctx_.state.sourceStream, 0u);
    EXPECT_TRUE(ui_.messages.empty());
}

// With every kind failing, the fallback fails too, so the open must report one error box and leave
// both stream handles zero.
TEST_F(PlayerTest, NoTempoStreamAtAllShowsItsBoxAndLeavesNothingOpen) {
    StartOutput();
    SetTempoProcessorFactory([](int kind) -> std::unique_ptr<TempoProcessor> {
        return std::make_unique<FailingProcessor>(kind);
    });
    EXPECT_FALSE(PlayerOpenFile(ctx_, WriteTone("tone.wav", 1.0)));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Failed to create tempo stream.");
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_EQ(ctx_.state.sourceStream, 0u);
    EXPECT_FALSE(ctx_.state.opening);
}

// A missing file and a junk file each give their own reason, but only in playlists of zero or one
// entry; in the playlists of 2 and 12 tried here the failure is silent.
TEST_F(PlayerTest, UnplayableFileShowsReasonOnlyForShortPlaylists) {
    StartOutput();
    const std::string good = WriteTone("good.wav", 2.0);
    const std::string junk = (dir_ / "junk.wav").string();
    // 4096 copies of one byte under a .wav name exist on disk but have no readable format, giving
    // "Unsupported file format" rather than "Could not open the file".
    WriteFile(junk, std::string(4096, '\x5a'));
    const std::string missing = (dir_ / "missing.mp3").string();

    struct Case {
        std::string path;
        int playlistSize;
        const char* box;  // null: no box
    };
    const Case cases[] = {
        {missing, 0, "Cannot play file:\nmissing.mp3\n\nCould not open the file."},
        {junk, 1, "Cannot play file:\njunk.wav\n\nUnsupported file format."},
        {missing, 2, nullptr},
        {junk, 12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in a playlist of " + std::to_string(c.playlistSize));
        // The playlist is filled with copies of the failing path, so only its size varies between
        // cases.
        SetPlaylist(std::vector<std::string>(static_cast<std::size_t>(c.playlistSize), c.path));
        ui_.messages.clear();
        // A good file is opened first so that each case can check that the failed open also tears
        // down the media that was playing.
        ASSERT_TRUE(PlayerOpenFile(ctx_, good));
        const engine::Handle previous = ctx_.state.playStream;

        EXPECT_FALSE(PlayerOpenFile(ctx_, c.path));
        if (c.box) {
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].text, c.box);
            EXPECT_EQ(ui_.messages[0].caption, "Corvellum");
            EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
        } else {
            EXPECT_TRUE(ui_.messages.empty());
        }
        // The previous media is gone and nothing half-open stays behind.
        EXPECT_EQ(ctx_.state.playStream, 0u);
        EXPECT_EQ(ctx_.state.sourceStream, 0u);
        EXPECT_FALSE(ctx_.state.opening);
        EXPECT_EQ(engine::IsActive(previous), engine::ActiveState::kStopped);
    }
}

TEST_F(PlayerTest, VideoFileWithoutVideoEngineShowsWhyAndMp4PlaysAsAudio) {
    StartOutput();
    // The reason string given here reappears verbatim as the technical detail in the box.
    UnavailableVideo video("libmpv.so.2: cannot open shared object file");
    ctx_.video = &video;
    // The upper-case ".MKV" extension still counts as video, so the extension check ignores case.
    const std::string mkv = (dir_ / "film.MKV").string();
    // The contents are never played: the extension alone sends the file to the unavailable video
    // engine.
    WriteFile(mkv, "not really a film");

    EXPECT_FALSE(PlayerOpenFile(ctx_, mkv));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "Cannot play video file:\nfilm.MKV\n\nThe video playback engine could not be loaded. "
              "Please reinstall Corvellum.\n\n(Technical detail: libmpv.so.2: cannot open shared "
              "object file)");
    // A missing video engine gets a warning icon, where an unplayable file gets an error icon.
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(ui_.messages[0].caption, "Corvellum");

    // Without any video engine there is no detail to add.
    ctx_.video = nullptr;
    ui_.messages.clear();
    EXPECT_FALSE(PlayerOpenFile(ctx_, mkv));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text.find("Technical detail"), std::string::npos);

    // ".mp4" is not handed to the video engine: audio in it plays.
    const auto mp4 = dir_ / "talk.mp4";
    // Builds a real AAC-in-MP4 file so the audio path can be checked for that extension.
    ASSERT_TRUE(RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", mp4.string()}));
    ui_.messages.clear();
    EXPECT_TRUE(PlayerOpenFile(ctx_, mp4.string()));
    EXPECT_EQ(ctx_.state.mediaKind, kMediaAudio);
    EXPECT_TRUE(ui_.messages.empty());
}

// Adds a real database and a one-minute threshold, so positions are remembered only for files
// longer than 60 seconds.
class RememberedPositionTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(database_.open(dir_ / "Corvellum.db"));
        ctx_.database = &database_;
        ctx_.settings.playback.rememberPosMinutes = 1;
    }
    void TearDown() override {
        PlayerTest::TearDown();
        // The base TearDown runs first and shuts the audio output down before the database closes.
        database_.close();
    }
    Database database_;
};

TEST_F(RememberedPositionTest, LongFileResumesAndShortFileStartsOver) {
    StartOutput();
    // A 2000 Hz rate keeps the 90-second and 50-second files small; 90 s is over the one-minute
    // threshold and 50 s is under it.
    const std::string longFile = WriteTone("book.wav", 90.0, 2000);
    const std::string shortFile = WriteTone("song.wav", 50.0, 2000);
    // Positions are written straight into the database, so the test checks only what the opener
    // does with them.
    SavePosition(database_, longFile, 42.0);
    SavePosition(database_, shortFile, 20.0);

    ASSERT_TRUE(PlayerOpenFile(ctx_, longFile));
    // The output runs in real time, so pausing freezes the position before it is read.
    PlayerPause(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 42.0, 0.5);

    ASSERT_TRUE(PlayerOpenFile(ctx_, shortFile));
    PlayerPause(ctx_);
    EXPECT_LT(PlayerCurrentPosition(ctx_), 1.0);

    // Saving follows the same threshold: only the long file's position is stored.
    PlayerSeekAbsolute(ctx_, 30.0);
    // The 50-second file is under the threshold, so the save is skipped and the preset 20 s stays.
    SavePlayerPosition(ctx_, shortFile);
    EXPECT_DOUBLE_EQ(LoadPosition(database_, shortFile), 20.0);
    ASSERT_TRUE(PlayerOpenFile(ctx_, longFile));
    PlayerPause(ctx_);
    PlayerSeekAbsolute(ctx_, 75.0);
    SavePlayerPosition(ctx_, longFile);
    EXPECT_NEAR(LoadPosition(database_, longFile), 75.0, 0.5);
}

// With the setting at zero, only entries accepted by the keepsPosition hook are remembered,
// whatever their length.
TEST_F(RememberedPositionTest, KeptEntriesIgnoreLengthAndSettingAndStartOverOnceHeard) {
    StartOutput();
    ctx_.settings.playback.rememberPosMinutes = 0;
    const std::string episode = WriteTone("episode.wav", 100.0, 2000);
    const std::string other = WriteTone("other.wav", 100.0, 2000);
    // The hook accepts only the episode's exact path, so the other file falls under the disabled
    // setting.
    ctx_.hooks.keepsPosition = [episode](std::string_view entry) { return entry == episode; };

    ASSERT_TRUE(PlayerOpenFile(ctx_, episode));
    PlayerPause(ctx_);
    PlayerSeekAbsolute(ctx_, 30.0);
    SavePlayerPosition(ctx_, episode);
    EXPECT_NEAR(LoadPosition(database_, episode), 30.0, 0.5);
    ASSERT_TRUE(PlayerOpenFile(ctx_, other));
    PlayerPause(ctx_);
    PlayerSeekAbsolute(ctx_, 30.0);
    SavePlayerPosition(ctx_, other);
    EXPECT_DOUBLE_EQ(LoadPosition(database_, other), 0.0);  // the setting is off for the rest

    ASSERT_TRUE(PlayerOpenFile(ctx_, episode));
    PlayerPause(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 30.0, 0.5);
    // Heard to its last minute: it starts over next time.
    SavePosition(database_, episode, 70.0);
    ASSERT_TRUE(PlayerOpenFile(ctx_, episode));
    PlayerPause(ctx_);
    EXPECT_LT(PlayerCurrentPosition(ctx_), 1.0);
}

}  // namespace
}  // namespace corvellum::test
