/*
 * Tests how the remembered playlist is saved to and restored from the State and Playlist sections
 * of the settings file. SavePlaylistState writes the entries, the current index and the position,
 * or empties them when remembering is off. RestorePlaylistState reads the file, and
 * ReadPlaylistState applies the same rules to a parsed IniDocument. Those rules skip empty entries
 * and repair indexes that point nowhere.
 */
#include "settings/playlist_state.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(PlaylistStateTest, RoundTripKeepsEntriesIndexAndPosition) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    std::vector<std::string> entries = {"/music/a b.mp3", "https://radio.example/stream",
                                        "  /odd/leading space.ogg"};
    ASSERT_TRUE(SavePlaylistState(file, true, entries, 1, 83.456));
    IniDocument doc = LoadIniFile(file);
    EXPECT_EQ(*doc.find("State", "LastFile"), "https://radio.example/stream");
    // The position is written with two decimals, so 83.456 is stored as 83.46, and LastFile
    // repeats the entry at index 1.
    EXPECT_EQ(*doc.find("State", "LastPosition"), "83.46");
    RememberedPlaylist restored = RestorePlaylistState(file);
    // The entry with leading spaces restores unchanged, so values must be written in a form that
    // keeps the padding.
    EXPECT_EQ(restored.entries, entries);
    EXPECT_EQ(restored.currentIndex, 1);
    EXPECT_DOUBLE_EQ(restored.lastPosition, 83.46);
}

TEST(PlaylistStateTest, ShrinkingPlaylistLeavesNoStaleEntries) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    ASSERT_TRUE(SavePlaylistState(file, true, {"/1", "/2", "/3"}, 2, 0));
    ASSERT_TRUE(SavePlaylistState(file, true, {"/x"}, -1, 12));
    IniDocument doc = LoadIniFile(file);
    EXPECT_EQ(doc.sectionEntries("Playlist").size(), 1u);
    EXPECT_EQ(*doc.find("State", "CurrentTrack"), "-1");
    EXPECT_EQ(*doc.find("State", "LastFile"), "");
    EXPECT_EQ(*doc.find("State", "LastPosition"), "0");
    // A saved index of -1 with one entry restores as 0, pointing at the only track.
    EXPECT_EQ(RestorePlaylistState(file).currentIndex, 0);
}

TEST(PlaylistStateTest, RememberStateOffEmptiesTheRememberedPlaylist) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    ASSERT_TRUE(SavePlaylistState(file, true, {"/1", "/2"}, 0, 5));
    // With remembering off, the same call clears the Playlist section and writes zeroed State
    // values instead of the entries.
    ASSERT_TRUE(SavePlaylistState(file, false, {"/1", "/2"}, 0, 5));
    IniDocument doc = LoadIniFile(file);
    EXPECT_TRUE(doc.sectionEntries("Playlist").empty());
    EXPECT_EQ(*doc.find("State", "TrackCount"), "0");
    EXPECT_EQ(*doc.find("State", "CurrentTrack"), "0");
    EXPECT_EQ(*doc.find("State", "LastFile"), "");
    EXPECT_TRUE(RestorePlaylistState(file).entries.empty());
}

TEST(PlaylistStateTest, ReadingSkipsEmptyEntriesAndRepairsTheIndex) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
        int current;
        double position;
    };
    const Case cases[] = {
        {"[State]\nTrackCount=3\nCurrentTrack=2\n[Playlist]\nTrack0=/a\nTrack1=\nTrack2=/c\n",
         {"/a", "/c"},
         0,
         0.0},
        {"[State]\nTrackCount=1\nCurrentTrack=0\n[Playlist]\nTrack0=/a\nTrack1=/beyond\n",
         {"/a"},
         0,
         0.0},
        {"[State]\nTrackCount=0\nLastFile=/last.mp3\nLastPosition=42.5\n", {"/last.mp3"}, 0, 42.5},
        {"[State]\nTrackCount=2\nLastFile=\n", {}, -1, 0.0},
        {"[State]\nTrackCount=2147483647\nCurrentTrack=-4\n[Playlist]\nTrack5=/far\n",
         {"/far"},
         0,
         0.0},
        {"", {}, -1, 0.0},
    };
    for (const Case& c : cases) {
        // Worked cases: the empty Track1 is skipped, so /c moves to index 1 and CurrentTrack=2
        // falls back to 0. TrackCount=1 hides Track1. With no tracks, LastFile alone gives one
        // entry and keeps LastPosition, and an empty LastFile gives index -1. A huge count still
        // finds Track5, and -4 becomes 0.
        RememberedPlaylist r = ReadPlaylistState(IniDocument::Parse(c.text));
        EXPECT_EQ(r.entries, c.entries) << c.text;
        EXPECT_EQ(r.currentIndex, c.current) << c.text;
        EXPECT_DOUBLE_EQ(r.lastPosition, c.position) << c.text;
    }
}

TEST(PlaylistStateTest, LongEntriesAreCutTo2047Characters) {
    std::string longPath = "/" + std::string(3000, 'p');
    RememberedPlaylist r = ReadPlaylistState(
        IniDocument::Parse("[State]\nTrackCount=1\n[Playlist]\nTrack0=" + longPath + "\n"));
    ASSERT_EQ(r.entries.size(), 1u);
    // The cut happens on reading, so a longer value in the file is shortened rather than rejected.
    EXPECT_EQ(r.entries[0], longPath.substr(0, 2047));
}

}  // namespace
}  // namespace corvellum
