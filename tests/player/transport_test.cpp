// Transport commands on a real stream: pause, stop, previous, chapters, jump to time, volume,
// repeat, spoken times and the end-of-stream hand-off.
#include "playback/transport.h"

#include "playback/media_openers.h"
#include "playback/playback_release.h"
#include "playback/player_chapters.h"
#include "playback/player_position.h"
#include "playback/player_syncs.h"
#include "playback/player_volume.h"
#include "playback/seek_units.h"
#include "playback/tag_channel.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

// Tolerance for positions: the output runs a little ahead of what the test asked for.
constexpr double kSlack = 0.3;

class TransportTest : public PlayerTest {
  protected:
    // Opens a tone of the given length and pauses it, so positions stay put.
    void OpenPaused(double seconds, int rate = 2000) {
        StartOutput();
        const std::string path = WriteTone("tone.wav", seconds, rate);
        SetPlaylist({path});
        ASSERT_TRUE(PlayerOpenEntry(ctx_, 0));
        PlayerPause(ctx_);
        ASSERT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
        announcer_.clear();
    }
};

TEST_F(TransportTest, PauseRewindsStopReturnsToStartAndPlayResumes) {
    OpenPaused(60.0);
    PlayerSeekAbsolute(ctx_, 30.0);
    PlayerPlay(ctx_);  // resumes from the paused position
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPlaying);
    ctx_.settings.playback.rewindOnPauseMs = 2000;
    // Play on a playing stream starts it over.
    PlayerPlay(ctx_);
    EXPECT_LT(PlayerCurrentPosition(ctx_), kSlack);

    PlayerSeekAbsolute(ctx_, 30.0);
    PlayerPause(ctx_);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 28.0, kSlack);

    PlayerStop(ctx_);
    EXPECT_NE(ctx_.state.playStream, 0u);  // stays open
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kStopped);
    EXPECT_LT(PlayerCurrentPosition(ctx_), kSlack);
    PlayerPlayPause(ctx_);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPlaying);
    EXPECT_TRUE(announcer_.texts().empty());  // none of these speaks
}

TEST_F(TransportTest, PauseOfLiveStreamIsRefusedAndPlayPauseStopsIt) {
    OpenPaused(10.0);
    PlayerPlay(ctx_);
    ctx_.state.isLive = true;  // as the URL opener marks a stream without length
    PlayerPause(ctx_);
    EXPECT_EQ(announcer_.texts(), std::vector<std::string>{"Cannot pause live stream"});
    EXPECT_TRUE(announcer_.allInterrupt());
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPlaying);

    const engine::Handle stream = ctx_.state.playStream;
    PlayerPlayPause(ctx_);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_EQ(ctx_.state.tagStream, 0u);
    EXPECT_FALSE(ctx_.state.isLive);
    EXPECT_EQ(engine::IsActive(stream), engine::ActiveState::kStopped);
}

TEST_F(TransportTest, PreviousRestartsAfterThreeSecondsElseGoesBackAnEntry) {
    OpenPaused(30.0);
    ctx_.playlist.entries.push_back(ctx_.playlist.entries[0]);
    ctx_.playlist.currentIndex = 1;
    std::vector<int> played;
    ctx_.hooks.playEntry = [&](int index, bool start) {
        EXPECT_TRUE(start);
        played.push_back(index);
    };

    PlayerSeekAbsolute(ctx_, 10.0);
    PlayerPrevious(ctx_);
    EXPECT_TRUE(played.empty());
    EXPECT_LT(PlayerCurrentPosition(ctx_), kSlack);

    PlayerSeekAbsolute(ctx_, 2.0);
    PlayerPrevious(ctx_);
    EXPECT_EQ(played, std::vector<int>{0});

    // At the first entry it stays there.
    ctx_.playlist.currentIndex = 0;
    PlayerPrevious(ctx_);
    EXPECT_EQ(played, (std::vector<int>{0, 0}));
}

TEST_F(TransportTest, ChapterMovesReckonFromThePositionAndTheThreeSecondWindow) {
    OpenPaused(200.0, 1000);
    ctx_.state.chapters = {{0.0, "Intro"}, {60.0, ""}, {120.0, "Middle"}, {180.0, "End"}};
    struct Case {
        double at;
        bool forward;
        double expected;
        const char* spoken;  // null: silent
    };
    const Case cases[] = {
        {122.0, false, 60.0, "Chapter 2"},           // 2 s into chapter 3: the one before
        {130.0, false, 120.0, "Chapter 3: Middle"},  // 10 s in: its own start
        {1.0, false, 0.0, "Beginning"},
        {119.7, true, 120.0, "Chapter 3: Middle"},  // 0.3 s before a start: that chapter
        {120.0, true, 180.0, "Chapter 4: End"},     // at a start: the next one
        {70.0, true, 120.0, "Chapter 3: Middle"},
        {185.0, true, 185.0, nullptr},  // no chapter after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        PlayerSeekAbsolute(ctx_, c.at);
        announcer_.clear();
        if (c.forward) {
            PlayerNextChapter(ctx_);
        } else {
            PlayerPreviousChapter(ctx_);
        }
        EXPECT_NEAR(PlayerCurrentPosition(ctx_), c.expected, kSlack);
        EXPECT_EQ(announcer_.last(), c.spoken ? c.spoken : "");
    }
}

TEST_F(TransportTest, ChapterSeekUnitDrivesTheSeekKeys) {
    OpenPaused(200.0, 1000);
    ctx_.state.chapters = {{0.0, "A"}, {100.0, "B"}};
    ctx_.settings.movement.currentSeek = kChapterSeekUnit;
    PlayerSeekForward(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 100.0, kSlack);
    EXPECT_EQ(announcer_.last(), "Chapter 2: B");
}

TEST_F(TransportTest, TrackUnitWithOneEntrySeeksByTheFirstEnabledTimeUnit) {
    OpenPaused(60.0);
    ctx_.settings.movement.seekUnits.fill(false);
    ctx_.settings.movement.seekUnits[3] = true;  // 30 s
    ctx_.settings.movement.seekUnits[9] = true;  // 1 track
    ctx_.settings.movement.currentSeek = 9;
    PlayerSeekAbsolute(ctx_, 10.0);
    PlayerSeekForward(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 40.0, kSlack);
    PlayerSeekBackward(ctx_);
    PlayerSeekBackward(ctx_);  // clamped at the start
    EXPECT_LT(PlayerCurrentPosition(ctx_), kSlack);

    // With two entries the same unit moves through the playlist.
    ctx_.playlist.entries.push_back(ctx_.playlist.entries[0]);
    int moved = 0;
    ctx_.hooks.moveByTracks = [&](int count) { moved = count; };
    PlayerSeekBackward(ctx_);
    EXPECT_EQ(moved, -1);
}

TEST_F(TransportTest, JumpToTimeReadsTheTypedTime) {
    OpenPaused(4000.0, 500);
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1:02:03", 3723.0}, {"90", 90.0}, {"2:30", 150.0}, {"abc", 150.0},  // letters: no move
        {"9:00:00", 4000.0},  // past the end: the end
    };
    for (const Case& c : cases) {
        PlayerJumpToTime(ctx_, c.text);
        EXPECT_NEAR(PlayerCurrentPosition(ctx_), c.expected, kSlack) << c.text;
    }
    PlayerSeekAbsolute(ctx_, 90.0);
    EXPECT_EQ(JumpToTimeInitialText(ctx_), "1:30");
}

TEST_F(TransportTest, VolumeIsCappedWithoutAmplifyAndAlwaysAnnounced) {
    OpenPaused(5.0);
    ctx_.settings.playback.volume = 1.0f;
    PlayerVolumeUp(ctx_);
    EXPECT_FLOAT_EQ(ctx_.settings.playback.volume, 1.0f);
    EXPECT_EQ(announcer_.last(), "Volume 100%");
    EXPECT_NEAR(Volume(), 1.0, 1e-6);

    PlayerVolumeDown(ctx_);
    EXPECT_NEAR(ctx_.settings.playback.volume, 0.98, 1e-6);
    EXPECT_EQ(announcer_.last(), "Volume 98%");
    EXPECT_NEAR(Volume(), 0.98 * 0.98, 1e-5);

    PlayerSetVolume(ctx_, -3.0f);
    EXPECT_EQ(announcer_.last(), "Volume 0%");

    ctx_.settings.playback.allowAmplify = true;
    PlayerSetVolume(ctx_, 9.0f);
    EXPECT_FLOAT_EQ(ctx_.settings.playback.volume, 4.0f);
    EXPECT_EQ(announcer_.last(), "Volume 400%");

    // Without the speech setting the change is silent.
    ctx_.settings.speech.volume = false;
    announcer_.clear();
    PlayerSetVolume(ctx_, 0.5f);
    EXPECT_TRUE(announcer_.texts().empty());
    EXPECT_NEAR(Volume(), 0.25, 1e-6);
}

TEST_F(TransportTest, MuteSilencesTheStreamAndUnmuteRestoresIt) {
    OpenPaused(5.0);
    ctx_.settings.playback.volume = 0.5f;
    PlayerToggleMute(ctx_);
    EXPECT_TRUE(ctx_.state.muted);
    EXPECT_EQ(Volume(), 0.0);
    EXPECT_EQ(announcer_.last(), "Muted");
    PlayerToggleMute(ctx_);
    EXPECT_NEAR(Volume(), 0.25, 1e-6);
    EXPECT_EQ(announcer_.last(), "Unmuted");
    // A stream opened while muted starts silent.
    PlayerToggleMute(ctx_);
    ASSERT_TRUE(PlayerOpenEntry(ctx_, 0));
    EXPECT_EQ(Volume(), 0.0);
}

TEST_F(TransportTest, RepeatModeCyclesAnnouncesAndSaves) {
    int saves = 0;
    ctx_.hooks.saveSettings = [&] { ++saves; };
    for (int i = 0; i < 3; ++i) PlayerCycleRepeatMode(ctx_);
    EXPECT_EQ(announcer_.texts(),
              (std::vector<std::string>{"Repeat track", "Repeat all", "Repeat off"}));
    EXPECT_EQ(ctx_.settings.playback.repeatMode, 0);
    EXPECT_EQ(saves, 3);
}

TEST_F(TransportTest, SpokenTimesUseTheTimeText) {
    OpenPaused(200.0, 1000);
    PlayerSeekAbsolute(ctx_, 75.5);
    PlayerSpeakElapsed(ctx_);
    PlayerSpeakRemaining(ctx_);
    PlayerSpeakTotal(ctx_);
    EXPECT_EQ(announcer_.texts(), (std::vector<std::string>{"1:15", "2:04", "3:20"}));

    // Nothing open: the time keys, Pause and Stop say so. With something open Pause and Stop
    // act without a word.
    EXPECT_FALSE(PlayerSayIfNothingLoaded(ctx_));
    ReleasePlayback(ctx_);
    announcer_.clear();
    PlayerSpeakElapsed(ctx_);
    PlayerSpeakRemaining(ctx_);
    PlayerSpeakTotal(ctx_);
    EXPECT_TRUE(PlayerSayIfNothingLoaded(ctx_));
    EXPECT_EQ(announcer_.texts(), std::vector<std::string>(4, "Nothing playing"));
}

}  // namespace
}  // namespace corvellum::test
