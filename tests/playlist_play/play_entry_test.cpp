// Play entry on the engine's "null" device: the skip over failing entries, what a started
// entry updates, and Next, moves and the end of an entry through the player's own hooks.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/tag_channel.h"
#include "playback/transport.h"
#include "playlist_play_fixture.h"

namespace corvellum::test {
namespace {

TEST_F(PlaylistPlayTest, SkipsUpToTenFailingEntriesWithoutABox) {
    StartOutput();
    std::vector<std::string> entries;
    for (int i = 0; i < 9; ++i) entries.push_back(WriteBroken("bad" + std::to_string(i) + ".wav"));
    entries.push_back(WriteTone("good.wav", 2.0));
    SetPlaylist(entries);

    ctx_.hooks.playEntry(0, true);

    EXPECT_EQ(ctx_.playlist.currentIndex, 9);
    EXPECT_TRUE(IsPlaying());
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(player_->recentFiles, std::vector<std::string>{entries[9]});
    EXPECT_EQ(started_, std::vector<int>{9});
    EXPECT_FALSE(ctx_.state.playBusy);
}

TEST_F(PlaylistPlayTest, GivesUpAfterTenFailuresAndLeavesTheLastOneTried) {
    StartOutput();
    std::vector<std::string> entries;
    for (int i = 0; i < 11; ++i) entries.push_back(WriteBroken("bad" + std::to_string(i) + ".wav"));
    entries.push_back(WriteTone("good.wav", 2.0));
    SetPlaylist(entries);

    ctx_.hooks.playEntry(0, true);

    EXPECT_EQ(ctx_.playlist.currentIndex, 9);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(player_->recentFiles.empty());
    EXPECT_TRUE(started_.empty());
    // Not left busy: the next request is served.
    ctx_.hooks.playEntry(11, true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 11);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(PlaylistPlayTest, AFileThatVanishedIsSkipped) {
    StartOutput();
    SetPlaylist({WriteTone("gone.wav", 1.0), WriteTone("here.wav", 1.0)});
    std::filesystem::remove(ctx_.playlist.entries[0]);

    ctx_.hooks.playEntry(0, true);

    EXPECT_EQ(ctx_.playlist.currentIndex, 1);
    EXPECT_TRUE(IsPlaying());
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PlaylistPlayTest, BadEntriesAreSkippedInTheDirectionOfTravelAndSaidSo) {
    StartOutput();
    SetPlaylist({WriteTone("a.wav", 20.0), WriteBroken("b.wav"), WriteBroken("c.wav"),
                 WriteTone("d.wav", 20.0), WriteBroken("e.wav")});

    ctx_.hooks.playEntry(3, true);
    ASSERT_EQ(ctx_.playlist.currentIndex, 3);
    announcer_.clear();
    // Previous from d: c and b fail, so it lands on a, not back on d.
    PlayerPrevious(ctx_);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(IsPlaying());
    EXPECT_EQ(announcer_.texts(),
              std::vector<std::string>{"Skipped 2 files that cannot be played"});

    // Forward from a the same two are skipped, and the track change rides on the same sentence.
    ctx_.settings.speech.trackChange = true;
    announcer_.clear();
    PlaylistNextEntry(*player_, true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 3);
    ASSERT_EQ(announcer_.texts().size(), 1u);
    EXPECT_EQ(announcer_.last().rfind("Skipped 2 files that cannot be played. ", 0), 0u)
        << announcer_.last();
    EXPECT_NE(announcer_.last().find("d.wav"), std::string::npos) << announcer_.last();

    // Past d only e is left, which fails: the end of the list is said.
    announcer_.clear();
    const int refreshes = titleRefreshes_;
    PlaylistNextEntry(*player_, true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 4);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    // The title is refreshed with nothing open, so it no longer names d nor e.
    EXPECT_EQ(TagChannel(ctx_.state), 0u);
    EXPECT_GT(titleRefreshes_, refreshes);
    EXPECT_EQ(announcer_.texts(),
              std::vector<std::string>{"Skipped 1 file that cannot be played. End of playlist"});
    EXPECT_EQ(started_, (std::vector<int>{3, 0, 3}));
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PlaylistPlayTest, PreviousAndTrackMovesBackOverBadEntriesToTheTop) {
    StartOutput();
    ctx_.settings.movement.currentSeek = 9;  // "1 track"
    ctx_.settings.movement.seekUnits[9] = true;
    SetPlaylist({WriteBroken("a.wav"), WriteBroken("b.wav"), WriteTone("c.wav", 20.0),
                 WriteTone("d.wav", 20.0)});
    ctx_.hooks.playEntry(3, true);
    ASSERT_EQ(ctx_.playlist.currentIndex, 3);
    // A one-track move back lands on c; a second one finds only bad entries before it.
    PlayerSeekBackward(ctx_);
    EXPECT_EQ(ctx_.playlist.currentIndex, 2);
    announcer_.clear();
    PlayerSeekBackward(ctx_);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_EQ(announcer_.texts(),
              std::vector<std::string>{"Skipped 2 files that cannot be played. End of playlist"});
    EXPECT_FALSE(ctx_.state.playBusy);
}

TEST_F(PlaylistPlayTest, ASingleFailingEntryIsShownInABox) {
    StartOutput();
    SetPlaylist({WriteBroken("bad.wav")});

    ctx_.hooks.playEntry(0, true);

    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_FALSE(ctx_.state.playBusy);
}

TEST_F(PlaylistPlayTest, FailingLastEntryIsNotRetriedFromTheTop) {
    StartOutput();
    ctx_.settings.playback.repeatMode = 2;
    SetPlaylist({WriteTone("good.wav", 2.0), WriteBroken("bad.wav")});
    ctx_.hooks.playEntry(0, true);
    ASSERT_EQ(ctx_.playlist.currentIndex, 0);

    ctx_.hooks.nextEntry(true);

    EXPECT_EQ(ctx_.playlist.currentIndex, 1);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_EQ(started_, std::vector<int>{0});
}

TEST_F(PlaylistPlayTest, StartFlagOffLeavesTheEntryPausedAndTrackChangeIsAnnounced) {
    StartOutput();
    ctx_.settings.speech.trackChange = true;
    SetPlaylist(Tones(2, "t"));

    ctx_.hooks.playEntry(1, false);

    ASSERT_NE(ctx_.state.playStream, 0u);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
    EXPECT_FALSE(announcer_.texts().empty());

    announcer_.clear();
    ctx_.settings.speech.trackChange = false;
    ctx_.hooks.playEntry(0, true);
    EXPECT_TRUE(IsPlaying());
    EXPECT_TRUE(announcer_.texts().empty());
    EXPECT_EQ(player_->recentFiles,
              (std::vector<std::string>{ctx_.playlist.entries[0], ctx_.playlist.entries[1]}));
}

TEST_F(PlaylistPlayTest, IgnoredWhileBusyOrOutsideTheList) {
    StartOutput();
    SetPlaylist(Tones(2, "t"));
    ctx_.state.playBusy = true;
    ctx_.hooks.playEntry(0, true);
    ctx_.hooks.nextEntry(true);
    ctx_.hooks.moveByTracks(1);
    EXPECT_EQ(ctx_.playlist.currentIndex, -1);
    EXPECT_EQ(ctx_.state.playStream, 0u);

    ctx_.state.playBusy = false;
    ctx_.hooks.playEntry(2, true);
    ctx_.hooks.playEntry(-1, true);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_TRUE(started_.empty());
}

TEST_F(PlaylistPlayTest, EmptyPlaylistDoesNothing) {
    StartOutput();
    ctx_.hooks.playEntry(0, true);
    ctx_.hooks.nextEntry(true);
    ctx_.hooks.moveByTracks(-3);
    PlayerPrevious(ctx_);
    EXPECT_EQ(ctx_.playlist.currentIndex, -1);
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PlaylistPlayTest, NextFollowsRepeatMode) {
    StartOutput();
    SetPlaylist(Tones(3, "t"));
    ctx_.hooks.playEntry(2, true);

    ctx_.settings.playback.repeatMode = 1;
    const engine::Handle before = ctx_.state.playStream;
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 2);
    EXPECT_NE(ctx_.state.playStream, before) << "the entry was opened again";

    ctx_.settings.playback.repeatMode = 2;
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);

    ctx_.hooks.playEntry(2, true);
    ctx_.settings.playback.repeatMode = 0;
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 2);
    EXPECT_FALSE(IsPlaying()) << "past the end playback stops";
    EXPECT_EQ(started_, (std::vector<int>{2, 2, 0, 2}));
}

TEST_F(PlaylistPlayTest, ShufflePlaysTheDrawnEntry) {
    StartOutput();
    ctx_.settings.playback.shuffle = true;
    SetPlaylist(Tones(4, "t"));
    ctx_.hooks.playEntry(1, true);

    draws_ = {5, 9, 6};  // 1, 1, then 2
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 2);

    // One entry: shuffle does not apply, so the list ends, or wraps with repeat all.
    SetPlaylist(Tones(1, "solo"));
    ctx_.hooks.playEntry(0, true);
    ctx_.hooks.nextEntry(true);
    EXPECT_FALSE(IsPlaying());
    ctx_.settings.playback.repeatMode = 2;
    ctx_.hooks.nextEntry(true);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(PlaylistPlayTest, MoveByTracksStopsAtTheEnds) {
    StartOutput();
    SetPlaylist(Tones(5, "t"));
    ctx_.hooks.playEntry(2, true);

    ctx_.hooks.moveByTracks(10);
    EXPECT_EQ(ctx_.playlist.currentIndex, 4);
    const engine::Handle atEnd = ctx_.state.playStream;
    ctx_.hooks.moveByTracks(1);
    EXPECT_EQ(ctx_.state.playStream, atEnd) << "already at the last entry: nothing reopens";
    ctx_.hooks.moveByTracks(-10);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_EQ(started_, (std::vector<int>{2, 4, 0}));
}

TEST_F(PlaylistPlayTest, EndOfAnEntryReplaysItWithRepeatTrack) {
    StartOutput(true);
    ctx_.settings.playback.repeatMode = 1;
    SetPlaylist(Tones(2, "short", 0.3));
    ctx_.hooks.playEntry(0, true);
    const engine::Handle first = ctx_.state.playStream;

    // The end sync posts to the UI thread; running the task hands over to the model.
    ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(30)));
    dispatcher_.runPending();

    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_NE(ctx_.state.playStream, first);
    EXPECT_EQ(started_, (std::vector<int>{0, 0}));
}

TEST_F(PlaylistPlayTest, EndOfAnEntryAdvancesWithRepeatAll) {
    StartOutput(true);
    ctx_.settings.playback.repeatMode = 2;
    SetPlaylist(Tones(2, "short", 0.3));
    ctx_.hooks.playEntry(1, true);

    ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(30)));
    dispatcher_.runPending();

    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(ctx_.state.playStream != 0);
}

}  // namespace
}  // namespace corvellum::test
