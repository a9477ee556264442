// The commands that fill the playlist: Add Folder, Paste, Open, replace-and-play, the shuffle
// switch and the remembered playlist.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/player_position.h"
#include "playback/playlist_play_commands.h"
#include "playback/playlist_play_state.h"
#include "playback/transport.h"
#include "playlist_play_fixture.h"
#include "storage/database_positions.h"

namespace corvellum::test {
namespace {

using Entries = std::vector<std::string>;

TEST_F(PlaylistPlayTest, AddFolderLoadsTheTreeSortedAndPlaysTheFirst) {
    StartOutput();
    SetPlaylist({"/old/entry.mp3"});
    std::filesystem::create_directories(dir_ / "lib" / "b sub");
    const std::string root = (dir_ / "lib").string();
    WriteTone("lib/c.wav", 1.0);
    WriteTone("lib/b sub/a.wav", 1.0);
    WriteTone("lib/a.wav", 1.0);
    WriteTone("lib/B.wav", 1.0);
    WriteFile(dir_ / "lib" / "notes.txt", "x");
    ui_.folder = root;

    PlaylistAddFolder(*player_);

    EXPECT_EQ(ui_.folderTitles, Entries{"Select folder to add to playlist"});
    EXPECT_EQ(ctx_.playlist.entries,
              (Entries{root + "/a.wav", root + "/b sub/a.wav", root + "/B.wav", root + "/c.wav"}));
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(IsPlaying());
    EXPECT_EQ(announcer_.last(), "4 files loaded");
}

TEST_F(PlaylistPlayTest, AddFolderWithoutAudioKeepsThePlaylist) {
    StartOutput();
    SetPlaylist({"/old/entry.mp3"});
    std::filesystem::create_directories(dir_ / "empty");
    WriteFile(dir_ / "empty" / "notes.txt", "x");
    ui_.folder = (dir_ / "empty").string();

    PlaylistAddFolder(*player_);

    EXPECT_EQ(announcer_.last(), "No audio files found");
    EXPECT_EQ(ctx_.playlist.entries, Entries{"/old/entry.mp3"});

    // Cancelled: nothing at all.
    announcer_.clear();
    ui_.folder.reset();
    PlaylistAddFolder(*player_);
    EXPECT_TRUE(announcer_.texts().empty());
}

TEST_F(PlaylistPlayTest, PasteTakesCopiedFilesWithSpacesInTheirNames) {
    StartOutput();
    std::filesystem::create_directories(dir_ / "my music");
    const std::string song = WriteTone("my music/first song.wav", 1.0);
    const std::string clip = (dir_ / "my music" / "a clip.mkv").string();
    WriteFile(clip, "x");
    ui_.clipboardFileList = {song, clip, (dir_ / "notes.txt").string()};
    ui_.clipboard = "ignored while files are copied";

    PlaylistPaste(*player_);

    EXPECT_EQ(ctx_.playlist.entries, (Entries{song, clip}));
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(IsPlaying());
    EXPECT_EQ(announcer_.last(), "2 items pasted");
}

TEST_F(PlaylistPlayTest, PasteReadsTextLines) {
    StartOutput();
    const std::string song = WriteTone("song one.wav", 1.0);
    ui_.clipboard = "  " + song + "\t\r\n\r\n" + "https://radio.example/stream\n\n" +
                    "rtsp://cam.example/live\r\nnot a path\n" + (dir_ / "missing.wav").string();

    PlaylistPaste(*player_);

    EXPECT_EQ(ctx_.playlist.entries,
              (Entries{song, "https://radio.example/stream", "rtsp://cam.example/live"}));
    EXPECT_TRUE(IsPlaying());
    EXPECT_EQ(announcer_.last(), "3 items pasted");
}

TEST_F(PlaylistPlayTest, PasteAnnouncesOneItemOrNothing) {
    StartOutput();
    const std::string song = WriteTone("one.wav", 1.0);
    ui_.clipboard = song;
    PlaylistPaste(*player_);
    EXPECT_EQ(announcer_.last(), "Pasted 1 item");
    EXPECT_EQ(ctx_.playlist.entries, Entries{song});

    ui_.clipboard = "nothing playable\n";
    PlaylistPaste(*player_);
    EXPECT_EQ(announcer_.last(), "No media in clipboard");
    EXPECT_EQ(ctx_.playlist.entries, Entries{song});

    ui_.clipboard.reset();
    PlaylistPaste(*player_);
    EXPECT_EQ(announcer_.last(), "No media in clipboard");
}

TEST_F(PlaylistPlayTest, OpenFilesReplacesThePlaylistUnlessCancelled) {
    StartOutput();
    SetPlaylist({"/old/entry.mp3"});
    PlaylistOpenFiles(*player_);
    EXPECT_EQ(ctx_.playlist.entries, Entries{"/old/entry.mp3"});
    ASSERT_EQ(ui_.pickRequests.size(), 1u);
    EXPECT_TRUE(ui_.pickRequests[0].multiple);
    EXPECT_EQ(ui_.pickRequests[0].filters.front().label, "All Supported");

    ctx_.settings.playback.loadFolder = true;
    const Entries tones = Tones(3, "t");
    ui_.openFiles = {tones[1]};
    PlaylistOpenFiles(*player_);

    EXPECT_EQ(ctx_.playlist.size(), 3);
    EXPECT_EQ(ctx_.playlist.current(), tones[1]);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(PlaylistPlayTest, ReplaceAndPlayStartsAtTheFirstEntry) {
    StartOutput();
    SetPlaylist(Tones(2, "old"));
    ctx_.hooks.playEntry(1, true);

    const Entries fresh = Tones(2, "new");
    PlaylistReplaceAndPlay(*player_, fresh);

    EXPECT_EQ(ctx_.playlist.entries, fresh);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(PlaylistPlayTest, ToggleShuffleSaysItAndSaves) {
    bool checked = false;
    player_->hooks.shuffleChanged = [&](bool on) { checked = on; };

    PlaylistToggleShuffle(*player_);
    EXPECT_TRUE(ctx_.settings.playback.shuffle);
    EXPECT_TRUE(checked);
    EXPECT_EQ(announcer_.last(), "Shuffle on");

    PlaylistToggleShuffle(*player_);
    EXPECT_FALSE(ctx_.settings.playback.shuffle);
    EXPECT_FALSE(checked);
    EXPECT_EQ(announcer_.last(), "Shuffle off");
    EXPECT_EQ(settingsSaves_, 2);
    EXPECT_TRUE(announcer_.allInterrupt());
}

TEST_F(PlaylistPlayTest, RememberedPlaylistComesBackAtItsPosition) {
    StartOutput();
    const auto ini = dir_ / "Corvellum.ini";
    ctx_.settings.playback.rememberState = true;
    SetPlaylist(Tones(3, "t", 6.0));
    ctx_.hooks.playEntry(1, true);
    PlayerPause(ctx_);
    PlayerSeekAbsolute(ctx_, 3.5);
    ASSERT_TRUE(SaveRememberedPlaylist(ctx_, ini));
    const Entries saved = ctx_.playlist.entries;

    // The next run: an empty playlist and nothing open.
    PlayerStop(ctx_);
    SetPlaylist({});
    ASSERT_TRUE(RestoreRememberedPlaylist(*player_, ini));

    EXPECT_EQ(ctx_.playlist.entries, saved);
    EXPECT_EQ(ctx_.playlist.currentIndex, 1);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 3.5, 0.5);

    // A playlist from the command line wins; with RememberState off nothing comes back.
    EXPECT_FALSE(RestoreRememberedPlaylist(*player_, ini));
    ctx_.settings.playback.rememberState = false;
    ASSERT_TRUE(SaveRememberedPlaylist(ctx_, ini));
    SetPlaylist({});
    ctx_.settings.playback.rememberState = true;
    EXPECT_FALSE(RestoreRememberedPlaylist(*player_, ini));
    EXPECT_TRUE(ctx_.playlist.entries.empty());
}

class PlaylistPositionTest : public PlaylistPlayTest {
  protected:
    void SetUp() override {
        PlaylistPlayTest::SetUp();
        ASSERT_TRUE(database_.open(dir_ / "Corvellum.db"));
        ctx_.database = &database_;
        ctx_.settings.playback.rememberPosMinutes = 1;
    }
    void TearDown() override {
        PlaylistPlayTest::TearDown();
        database_.close();
    }
    Database database_;
};

TEST_F(PlaylistPositionTest, ALongFileKeepsItsPlaceWhenTheListIsReplacedOrMovesOn) {
    StartOutput();
    const std::string book = WriteTone("book.wav", 70.0, 2000);
    const std::string song = WriteTone("song.wav", 2.0, 2000);
    SetPlaylist({book, song});
    ctx_.hooks.playEntry(0, true);
    PlayerSeekAbsolute(ctx_, 30.0);
    ctx_.hooks.nextEntry(true);
    EXPECT_NEAR(LoadPosition(database_, book), 30.0, 0.5);

    ctx_.hooks.playEntry(0, true);
    PlayerSeekAbsolute(ctx_, 50.0);
    PlaylistReplaceAndPlay(*player_, {song});
    EXPECT_NEAR(LoadPosition(database_, book), 50.0, 0.5);
}

}  // namespace
}  // namespace corvellum::test
