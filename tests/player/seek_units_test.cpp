// The seek-unit cycle: which units are offered, stepping without wrapping, and the labels.
#include "playback/seek_units.h"

#include "player_fixture.h"

namespace corvellum::test {
namespace {

class SeekUnitTest : public PlayerTest {
  protected:
    // Clears every unit, then enables the listed indices; in these tests index 1 is the one
    // announced as "5 seconds".
    void Enable(std::initializer_list<int> units) {
        ctx_.settings.movement.seekUnits.fill(false);
        for (int unit : units)
            ctx_.settings.movement.seekUnits[static_cast<std::size_t>(unit)] = true;
    }
    // Presses the unit keys (+1 next, -1 previous) and returns what each announced.
    std::vector<std::string> Press(std::initializer_list<int> directions) {
        announcer_.clear();
        for (int direction : directions) PlayerChangeSeekUnit(ctx_, direction);
        return announcer_.texts();
    }
};

// Stepping stops at either end instead of wrapping, and the chapter unit is offered only when
// chapterSeek is on and chapters exist.
TEST_F(SeekUnitTest, FiveSecondsThenChapterWhenTrackUnitHasOneEntry) {
    Enable({1, 9});
    ctx_.settings.movement.chapterSeek = true;
    ctx_.state.chapters = {{0, "A"}, {30, "B"}};
    SetPlaylist({"/music/book.m4b"});
    ctx_.settings.movement.currentSeek = 1;
    EXPECT_EQ(Press({+1, +1, -1, -1}),
              (std::vector<std::string>{"1 chapter", "1 chapter", "5 seconds", "5 seconds"}));
    EXPECT_EQ(ctx_.settings.movement.currentSeek, 1);

    // A second entry makes the track unit available between them.
    ctx_.playlist.entries.push_back("/music/other.mp3");
    // The track unit appears only once the playlist has a second entry.
    EXPECT_EQ(Press({+1, +1, +1}), (std::vector<std::string>{"1 track", "1 chapter", "1 chapter"}));
    // Every unit announcement interrupts speech.
    EXPECT_TRUE(announcer_.allInterrupt());
}

TEST_F(SeekUnitTest, SingleOrNoUnitAlwaysAnnouncesFiveSeconds) {
    Enable({1});
    ctx_.settings.movement.chapterSeek = false;
    EXPECT_EQ(Press({+1, -1}), (std::vector<std::string>{"5 seconds", "5 seconds"}));

    Enable({});
    // Unit 7 is not enabled and no unit is, so the current unit resets to 1 and "5 seconds" is
    // announced.
    ctx_.settings.movement.currentSeek = 7;
    EXPECT_EQ(Press({+1}), std::vector<std::string>{"5 seconds"});
    EXPECT_EQ(ctx_.settings.movement.currentSeek, 1);
}

TEST_F(SeekUnitTest, UnavailableCurrentUnitFallsToTheFirstAvailableBeforeStepping) {
    Enable({0, 4, 8});
    ctx_.settings.movement.chapterSeek = true;  // but no chapters
    // The chapter unit is current but unavailable, so the cycle first moves to the first enabled
    // unit (0, "1 second") and then steps to "1 minute".
    ctx_.settings.movement.currentSeek = kChapterSeekUnit;
    EXPECT_EQ(Press({+1}), std::vector<std::string>{"1 minute"});
    EXPECT_EQ(Press({+1, +1}), (std::vector<std::string>{"1 hour", "1 hour"}));
    EXPECT_EQ(Press({-1, -1, -1}), (std::vector<std::string>{"1 minute", "1 second", "1 second"}));
    // Repeats the current unit's label without changing it.
    PlayerAnnounceSeekUnit(ctx_);
    EXPECT_EQ(announcer_.last(), "1 second");
}

}  // namespace
}  // namespace corvellum::test
