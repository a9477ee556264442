// The sleep timer on a clock the test moves by hand: its choices, the 30-second fade, the
// extension, the end of track; then what it does to a playing file (fade, pause, saved position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/player_sleep.h"
#include "playback/sleep_timer.h"
#include "player_fixture.h"
#include "storage/database.h"
#include "storage/database_positions.h"

namespace corvellum::test {
namespace {

// Time moves only when a test adds to now; it starts at 1,000,000 ms rather than zero.
class HandClock final : public Clock {
  public:
    std::uint64_t nowMs() const override { return now; }
    std::uint64_t now = 1'000'000;
};

class SleepTimerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildStringTable(); }
    void TearDown() override { SetLanguage("en"); }
    HandClock clock;
};

// Six choices are followed by off, and an inactive timer reports -1 minutes left.
TEST_F(SleepTimerTest, CyclesThroughItsChoices) {
    SleepTimer timer(clock);
    const std::vector<std::string> said = {timer.cycle(), timer.cycle(), timer.cycle(),
                                           timer.cycle(), timer.cycle(), timer.cycle(),
                                           timer.cycle()};
    EXPECT_EQ(said, (std::vector<std::string>{"Sleep in 15 minutes", "Sleep in 30 minutes",
                                              "Sleep in 45 minutes", "Sleep in 60 minutes",
                                              "Sleep in 90 minutes", "Sleep at end of track",
                                              "Sleep timer off"}));
    EXPECT_FALSE(timer.active());
    EXPECT_EQ(timer.minutesLeft(), -1);
    // Labels are translated when cycle is called, not stored when the string table is built.
    SetLanguage("fr");
    EXPECT_EQ(timer.cycle(), "Mise en veille dans 15 minutes");
}

TEST_F(SleepTimerTest, FadesOverThirtySecondsThenPauses) {
    SleepTimer timer(clock);
    timer.cycle();  // 15 minutes
    EXPECT_EQ(timer.minutesLeft(), 15);
    // 15 min minus 3 min 0.001 s leaves 11:59.999, which minutesLeft reports as 12, so it rounds
    // up.
    clock.now += 3 * 60'000 + 1;
    EXPECT_EQ(timer.minutesLeft(), 12);

    // The total elapsed is now exactly 14:30, so the fade begins at full volume.
    clock.now += 12 * 60'000 - 30'001;  // 30 s before the end
    SleepTimer::Step step = timer.tick(-1, false);
    EXPECT_FALSE(step.pause);
    EXPECT_FLOAT_EQ(step.volume, 1.0f);
    EXPECT_TRUE(timer.fading());

    // 15 s into the 30-second fade, volume is the time remaining divided by 30: 15/30 = 0.5.
    clock.now += 15'000;
    step = timer.tick(-1, false);
    EXPECT_FALSE(step.pause);
    EXPECT_NEAR(step.volume, 0.5f, 0.001f);

    // 29 s into the fade, 1 s remains: 1/30.
    clock.now += 14'000;
    step = timer.tick(-1, false);
    EXPECT_NEAR(step.volume, 1.0f / 30.0f, 0.001f);

    clock.now += 1'000;
    step = timer.tick(-1, false);
    EXPECT_TRUE(step.pause);
    EXPECT_FALSE(timer.active());
    // Done once: the next tick does nothing.
    EXPECT_FALSE(timer.tick(-1, false).pause);
}

// extend works only while fading and adds 15 minutes to the time that remains.
TEST_F(SleepTimerTest, AKeyDuringTheFadeGivesFifteenMoreMinutes) {
    SleepTimer timer(clock);
    timer.cycle();
    EXPECT_FALSE(timer.extend());  // not fading yet
    // 10 s before the end the fade is already under way (volume 10/30).
    clock.now += 15 * 60'000 - 10'000;
    EXPECT_LT(timer.tick(-1, false).volume, 1.0f);
    EXPECT_TRUE(timer.extend());
    EXPECT_FALSE(timer.fading());
    // 10 s plus 15 minutes is 15:10, which rounds up to 16.
    EXPECT_EQ(timer.minutesLeft(), 16);
    const SleepTimer::Step step = timer.tick(-1, false);
    EXPECT_FLOAT_EQ(step.volume, 1.0f);
    EXPECT_FALSE(step.pause);
    clock.now += 15 * 60'000 + 10'000;
    EXPECT_TRUE(timer.tick(-1, false).pause);
}

// The first argument to tick is the seconds left in the track, -1 for a live stream; the second
// argument marks that a new track has begun.
TEST_F(SleepTimerTest, AtEndOfTrackFollowsTheTrack) {
    SleepTimer timer(clock);
    for (int i = 0; i < 6; ++i) timer.cycle();
    ASSERT_TRUE(timer.atEndOfTrack());
    // A live stream never ends: no fade, no pause.
    EXPECT_FALSE(timer.tick(-1, false).pause);
    EXPECT_FLOAT_EQ(timer.tick(-1, false).volume, 1.0f);
    // Two minutes left: full volume; a seek to 20 s before the end starts the fade there.
    EXPECT_FLOAT_EQ(timer.tick(120, false).volume, 1.0f);
    // 20 s left gives 20/30, the same remaining-over-30 rule as the timed fade.
    EXPECT_NEAR(timer.tick(20, false).volume, 20.0f / 30.0f, 0.001f);
    // 0.1 s left is already treated as the end.
    EXPECT_TRUE(timer.tick(0.1, false).pause);
    EXPECT_FALSE(timer.active());

    // The end passed between two ticks and the next track began: pause that one.
    for (int i = 0; i < 6; ++i) timer.cycle();
    EXPECT_FALSE(timer.tick(200, false).pause);
    // 300 s remain, so the time left alone would not pause; the new-track flag does.
    EXPECT_TRUE(timer.tick(300, true).pause);
}

// Opens a 120-second book from a one-entry playlist, with a database, and requires it to be
// playing before any test runs.
class PlayerSleepTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(database_.open(dir_ / "Corvellum.db"));
        ctx_.database = &database_;
        StartOutput();
        book_ = WriteTone("book.wav", 120.0, 2000);
        SetPlaylist({book_});
        ctx_.playlist.currentIndex = 0;
        ASSERT_TRUE(PlayerOpenFile(ctx_, book_));
        ASSERT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPlaying);
    }
    void TearDown() override {
        PlayerTest::TearDown();
        database_.close();
    }
    engine::ActiveState State() { return engine::IsActive(ctx_.state.playStream); }

    Database database_;
    HandClock clock_;
    // Built during fixture construction, before SetUp fills in ctx_.
    PlayerSleep sleep_{ctx_, clock_};
    std::string book_;
};

TEST_F(PlayerSleepTest, FadesOutThenPausesAndKeepsThePlace) {
    sleep_.cycle();
    EXPECT_EQ(announcer_.last(), "Sleep in 15 minutes");
    // Seeking to 30 s gives a known position to find in the database after the pause.
    PlayerSeekAbsolute(ctx_, 30.0);

    // 60 s before the end the timer is not fading yet, so the volume stays at 1.
    clock_.now += 15 * 60'000 - 60'000;
    sleep_.tick();
    EXPECT_DOUBLE_EQ(Volume(), 1.0);
    clock_.now += 45'000;  // 15 s left: half way down
    sleep_.tick();
    EXPECT_NEAR(Volume(), 0.5, 0.01);
    EXPECT_EQ(State(), engine::ActiveState::kPlaying);

    clock_.now += 15'000;
    sleep_.tick();
    EXPECT_EQ(State(), engine::ActiveState::kPaused);
    // Real-time output advances the position slightly after the seek, so the saved value is
    // compared within one second.
    EXPECT_NEAR(LoadPosition(database_, book_), 30.0, 1.0);
    // Paused at the full volume, ready for the morning.
    EXPECT_DOUBLE_EQ(Volume(), 1.0);
    EXPECT_FALSE(sleep_.timer().active());
}

TEST_F(PlayerSleepTest, AKeyDuringTheFadeExtendsOnlyWhenTheOptionIsOn) {
    sleep_.cycle();
    clock_.now += 15 * 60'000 - 10'000;
    sleep_.tick();
    ASSERT_LT(Volume(), 0.5);
    // The sleepExtendOnKey option is off, so a key press during the fade does not extend the
    // timer.
    EXPECT_FALSE(sleep_.extendOnKey());

    ctx_.settings.announcements.sleepExtendOnKey = true;
    EXPECT_TRUE(sleep_.extendOnKey());
    EXPECT_EQ(announcer_.last(), "Sleep timer extended by 15 minutes");
    EXPECT_DOUBLE_EQ(Volume(), 1.0);
    EXPECT_FALSE(sleep_.extendOnKey());  // no longer fading

    // After the extension 15:10 remain, so 15 minutes later there are still 10 s and playback
    // continues.
    clock_.now += 15 * 60'000;
    sleep_.tick();
    EXPECT_EQ(State(), engine::ActiveState::kPlaying);
    clock_.now += 10'000;
    sleep_.tick();
    EXPECT_EQ(State(), engine::ActiveState::kPaused);
}

TEST_F(PlayerSleepTest, AtEndOfTrackFadesOverTheTracksLastSeconds) {
    for (int i = 0; i < 6; ++i) sleep_.cycle();
    EXPECT_EQ(announcer_.last(), "Sleep at end of track");
    sleep_.tick();
    EXPECT_DOUBLE_EQ(Volume(), 1.0);
    PlayerSeekAbsolute(ctx_, 110.0);  // 10 s left: a third of the fade
    sleep_.tick();
    // 10 of 30 seconds gives a third, with tolerance for playback moving on between the seek and
    // the tick.
    EXPECT_NEAR(Volume(), 1.0 / 3.0, 0.05);
    PlayerSeekAbsolute(ctx_, 119.9);
    // 0.1 s before the end the player pauses and the timer switches off.
    sleep_.tick();
    EXPECT_EQ(State(), engine::ActiveState::kPaused);
    EXPECT_FALSE(sleep_.timer().active());
}

}  // namespace
}  // namespace corvellum::test
