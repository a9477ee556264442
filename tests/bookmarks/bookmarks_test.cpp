/*
 * Tests bookmark storage and the bookmarks dialog model against the database that
 * test::DatabaseTest provides. BookmarkCurrentPosition stores a path and a position and speaks
 * through an Announcer; SpeechLog records those announcements and asserts that each one
 * interrupts. BookmarksModel reads the bookmarks from the database, filters them to the current
 * file or shows all, and keeps a selected index that delete and jump act on. PlanBookmarkJump
 * compares paths with SamePathIgnoringCase to decide whether to seek, play another playlist entry
 * or replace the playlist.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "bookmarks/bookmark_command.h"
#include "bookmarks/bookmark_jump.h"
#include "bookmarks/bookmarks_model.h"
#include "bookmarks/path_compare.h"
#include "storage/database_fixture.h"

namespace corvellum {
namespace {

using Strings = std::vector<std::string>;
using Kind = BookmarkJump::Kind;

class SpeechLog : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool interrupt) override {
        said.emplace_back(text);
        // Every announcement in these tests is expected to interrupt speech already under way.
        EXPECT_TRUE(interrupt);
    }
    Strings said;
};

class BookmarksTest : public test::DatabaseTest {
  protected:
    // Each bookmark a second newer than the one before, so "newest first" is well defined.
    void add(const std::string& path, double position) {
        // Advances the fixture's now before each insert. A negative result from AddBookmark fails
        // the test.
        ++now;
        ASSERT_GE(AddBookmark(db, path, position), 0);
    }
    SpeechLog speech;
};

TEST(SamePathIgnoringCase, LettersOfAnyScriptButNotOtherText) {
    EXPECT_TRUE(SamePathIgnoringCase("/Music/Talk.MP3", "/music/talk.mp3"));
    EXPECT_TRUE(SamePathIgnoringCase("/musique/ÉTÉ.mp3", "/Musique/été.mp3"));
    EXPECT_TRUE(SamePathIgnoringCase("/Музыка/Песня.ogg", "/музыка/песня.OGG"));
    // A trailing space, a missing accent and a different separator are real differences, not
    // differences of case.
    EXPECT_FALSE(SamePathIgnoringCase("/music/talk.mp3", "/music/talk.mp3 "));
    EXPECT_FALSE(SamePathIgnoringCase("/music/ete.mp3", "/music/été.mp3"));
    EXPECT_FALSE(SamePathIgnoringCase("/a/b", "/a_b"));
}

TEST_F(BookmarksTest, MKeyStoresThePositionOfTheCurrentEntry) {
    EXPECT_TRUE(BookmarkCurrentPosition(db, "/music/talk.mp3", 3725.4, speech));
    EXPECT_EQ(speech.said, Strings({"Bookmark added"}));
    const auto list = ListBookmarks(db);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "/music/talk.mp3");
    EXPECT_DOUBLE_EQ(list[0].position, 3725.4);

    // Nothing playing, or no database: nothing stored, nothing said.
    EXPECT_FALSE(BookmarkCurrentPosition(db, "", 12.0, speech));
    Database closed;
    // A default-constructed Database stands in for no database at all.
    EXPECT_FALSE(BookmarkCurrentPosition(closed, "/music/talk.mp3", 12.0, speech));
    EXPECT_EQ(speech.said.size(), 1u);
    EXPECT_EQ(ListBookmarks(db).size(), 1u);
}

TEST_F(BookmarksTest, OpensOnTheCurrentFileWhateverItsLetterCase) {
    add("/music/Talk.mp3", 10);
    add("/music/other.mp3", 20);
    // The third path matches the current file only once case is ignored. Two bookmarks are
    // therefore shown, and the other file is filtered out.
    add("/MUSIC/talk.MP3", 30);

    BookmarksModel model(db, "/music/talk.mp3");
    EXPECT_EQ(model.filter(), BookmarksModel::kCurrentFile);
    ASSERT_EQ(model.shown().size(), 2u);
    EXPECT_DOUBLE_EQ(model.shown()[0].position, 30);  // newest first
    EXPECT_DOUBLE_EQ(model.shown()[1].position, 10);
    EXPECT_EQ(model.selected(), 0);

    model.select(1);
    // Changing the filter resets the selection to index 0, even though index 1 was selected.
    model.setFilter(BookmarksModel::kAllBookmarks);
    EXPECT_EQ(model.lines().size(), 3u);
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(BookmarksModel::filterTexts(), Strings({"Current file", "All bookmarks"}));
}

TEST_F(BookmarksTest, WithNothingPlayingItOpensOnAllBookmarks) {
    add("/a.mp3", 1);
    BookmarksModel model(db, "");
    EXPECT_EQ(model.filter(), BookmarksModel::kAllBookmarks);
    // A line shows the file name without its directory, followed by the position as
    // minutes:seconds.
    EXPECT_EQ(model.lines(), Strings({"a.mp3 @ 0:01"}));

    // The current file with no bookmark of its own: an empty list, nothing selected.
    BookmarksModel other(db, "/b.mp3");
    EXPECT_TRUE(other.lines().empty());
    EXPECT_EQ(other.selected(), -1);
    // With nothing selected, jump returns an empty result and delete returns an empty message.
    EXPECT_FALSE(other.jumpToSelected(Playlist{}));
    EXPECT_EQ(other.deleteSelected(), "");
}

TEST_F(BookmarksTest, DeleteKeepsTheIndexOrTakesTheLastLine) {
    add("/a.mp3", 1);
    add("/b.mp3", 2);
    add("/c.mp3", 3);
    BookmarksModel model(db, "");
    model.select(2);  // the oldest, "/a.mp3"
    EXPECT_EQ(model.deleteSelected(), "Bookmark removed");
    // Deleting the last line moves the selection up to the new last line.
    EXPECT_EQ(model.selected(), 1);
    EXPECT_EQ(model.lines(), Strings({"c.mp3 @ 0:03", "b.mp3 @ 0:02"}));
    EXPECT_EQ(ListBookmarks(db).size(), 2u);

    model.select(0);
    model.deleteSelected();
    // Deleting index 0 keeps index 0 while lines remain. Deleting the only remaining line leaves
    // -1.
    EXPECT_EQ(model.selected(), 0);
    model.deleteSelected();
    EXPECT_EQ(model.selected(), -1);
    EXPECT_TRUE(ListBookmarks(db).empty());

    // Gone from every view: switching the filter does not bring it back.
    model.setFilter(BookmarksModel::kAllBookmarks);
    EXPECT_TRUE(model.lines().empty());
}

TEST(PlanBookmarkJump, SameEntryOtherEntryOrANewPlaylist) {
    Playlist playlist;
    playlist.entries = {"/m/one.mp3", "/m/Two.mp3", "/m/two.mp3"};
    playlist.currentIndex = 0;
    struct Case {
        const char* path;
        int current;
        Kind kind;
        int index;
    };
    const Case cases[] = {
        {"/m/one.mp3", 0, Kind::kSeekOnly, 0},          {"/M/ONE.mp3", 0, Kind::kSeekOnly, 0},
        {"/m/two.mp3", 0, Kind::kPlayEntry, 1},  // the first match from the start
        {"/m/two.mp3", 1, Kind::kSeekOnly, 1},          {"/m/one.mp3", -1, Kind::kPlayEntry, 0},
        {"/m/three.mp3", 0, Kind::kReplacePlaylist, 0},
    };
    // A match on the current entry, in any case, only seeks. A match elsewhere plays the first
    // matching entry from the start, so "/m/two.mp3" picks index 1, "/m/Two.mp3". With no current
    // entry (-1), a match plays that entry. No match replaces the playlist and gives index 0.
    for (const Case& c : cases) {
        playlist.currentIndex = c.current;
        Bookmark b;
        b.path = c.path;
        b.position = 61.5;
        const BookmarkJump jump = PlanBookmarkJump(b, playlist);
        EXPECT_EQ(jump.kind, c.kind) << c.path << " current " << c.current;
        EXPECT_EQ(jump.index, c.index) << c.path;
        EXPECT_EQ(jump.path, c.path);
        EXPECT_DOUBLE_EQ(jump.position, 61.5);
    }
    // An empty playlist has nothing to match, so it is replaced.
    EXPECT_EQ(PlanBookmarkJump(Bookmark{0, "/x.mp3", 5.0, "", 0}, Playlist{}).kind,
              Kind::kReplacePlaylist);
}

TEST_F(BookmarksTest, JumpUsesTheSelectedLine) {
    add("/m/a.mp3", 10);
    add("/m/b.mp3", 20);
    BookmarksModel model(db, "");
    // Lines run newest first, so index 1 is the older bookmark: "/m/a.mp3" at 10 s.
    model.select(1);
    Playlist playlist;
    playlist.entries = {"/m/b.mp3", "/m/a.mp3"};
    playlist.currentIndex = 0;
    const auto jump = model.jumpToSelected(playlist);
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->kind, Kind::kPlayEntry);
    // That file is entry 1 of the playlist while entry 0 is current, so the plan plays that entry
    // at the bookmark's position.
    EXPECT_EQ(jump->index, 1);
    EXPECT_DOUBLE_EQ(jump->position, 10);
}

}  // namespace
}  // namespace corvellum
