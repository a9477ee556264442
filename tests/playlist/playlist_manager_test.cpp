/*
 * Tests PlaylistManagerModel, which edits the Playlist it is built on, since every change is
 * checked in that playlist afterwards. Rows show a 1-based number and the last name component of
 * each entry. Selection and caret start on currentIndex. Delete, paste and move keep currentIndex
 * on the same entry and return an optional spoken summary, which is empty when nothing was done.
 * SavePlaylistAsM3u works through the UI port and the announcer.
 */
#include "playlist/playlist_manager.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/recording_ui_port.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<int>;

// Records every announcement and fails the test if any announcement does not interrupt; the
// using-declaration keeps the base class's other announce overloads callable.
class Speech : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool interrupt) override {
        said.emplace_back(text);
        EXPECT_TRUE(interrupt);
    }
    Strings said;
};

// Entries "a".."f"; the letters make moves easy to read.
Playlist Letters(int count, int current) {
    Playlist p;
    for (int i = 0; i < count; ++i) p.entries.push_back(std::string(1, char('a' + i)));
    p.currentIndex = current;
    return p;
}

// Concatenates the one-letter entries, so an order such as "acdf" can be compared as a single
// string.
std::string Order(const Playlist& p) {
    std::string out;
    for (const std::string& e : p.entries) out += e;
    return out;
}

TEST(PlaylistManager, RowsAreNumberedFileNames) {
    Playlist p;
    p.entries = {"/home/u/Music/Intro.mp3", "C:\\Old\\track two.flac",
                 "http://radio.example/live/stream.mp3?sid=1/2", "https://radio.example/",
                 "plain.ogg"};
    PlaylistManagerModel model(p);
    // Backslashes also separate names, and the query string is removed before splitting, since
    // "1/2" would otherwise give "2". A URL ending in "/" gives an empty name.
    EXPECT_EQ(model.rows(), Strings({"1. Intro.mp3", "2. track two.flac", "3. stream.mp3", "4. ",
                                     "5. plain.ogg"}));
}

TEST(PlaylistManager, OpensOnTheEntryInPlay) {
    Playlist p = Letters(4, 2);
    PlaylistManagerModel model(p);
    // With currentIndex 2, the single selected row, the caret and the row to play all start on 2.
    EXPECT_EQ(model.selectedRows(), Rows({2}));
    EXPECT_EQ(model.caretRow(), 2);
    EXPECT_EQ(model.rowToPlay(), 2);

    // With no current entry, nothing is selected and rowToPlay gives an empty optional.
    Playlist none = Letters(3, -1);
    PlaylistManagerModel fresh(none);
    EXPECT_TRUE(fresh.selectedRows().empty());
    EXPECT_FALSE(fresh.rowToPlay());
}

TEST(PlaylistManager, DeleteKeepsTrackOfTheEntryInPlay) {
    struct Case {
        int current;
        Rows selected;
        const char* order;
        int currentAfter;
        Rows selectedAfter;
        const char* said;
    };
    // Trace of the first case: deleting b and e, which both come before f, moves currentIndex from
    // 5 to 3. The selection goes to the first deleted row's index, clamped to the new last row, so
    // deleting rows 4 and 5 leaves row 3 selected. Deleting everything leaves no selection and
    // currentIndex -1.
    const Case cases[] = {
        // Rows 2 and 5 (1-based) with the entry in play after them.
        {5, {1, 4}, "acdf", 3, {1}, "2 removed"},
        // The entry in play itself: it plays on, but nothing is current any more.
        {2, {2}, "abdef", -1, {2}, "1 removed"},
        {2, {1, 2, 3}, "aef", -1, {1}, "3 removed"},
        {0, {3}, "abcef", 0, {3}, "1 removed"},
        // The last rows: the selection falls back to the new last row.
        {0, {4, 5}, "abcd", 0, {3}, "2 removed"},
        {3, {0, 1, 2, 3, 4, 5}, "", -1, {}, "6 removed"},
    };
    for (const Case& c : cases) {
        Playlist p = Letters(6, c.current);
        PlaylistManagerModel model(p);
        // The caret is put on the first selected row.
        model.setSelection(c.selected, c.selected.front());
        const auto said = model.deleteSelected();
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, c.said);
        EXPECT_EQ(Order(p), c.order);
        EXPECT_EQ(p.currentIndex, c.currentAfter) << c.order;
        EXPECT_EQ(model.selectedRows(), c.selectedAfter) << c.order;
    }

    // With an empty selection, deleteSelected changes nothing and returns an empty optional.
    Playlist p = Letters(3, 1);
    PlaylistManagerModel model(p);
    model.setSelection({}, 1);
    EXPECT_FALSE(model.deleteSelected());
    EXPECT_EQ(Order(p), "abc");
}

TEST(PlaylistManager, PasteGoesAfterTheCaretRow) {
    struct Case {
        int caret;
        int current;
        const char* order;
        int currentAfter;
        int selectedAfter;
    };
    // Entries are inserted at caret + 1, or at the end when there is no caret. A currentIndex at
    // or after the insertion point shifts by the count: with caret 1 and current 2, insertion at 2
    // gives 2 + 2 = 4. The selection and caret move to the first pasted row.
    const Case cases[] = {
        {1, 3, "abXYcd", 5, 2},   // in play after the insertion point: shifted
        {1, 2, "abXYcd", 4, 2},   // in play right at the insertion point: shifted too
        {1, 1, "abXYcd", 1, 2},   // in play before it: unchanged
        {3, 0, "abcdXY", 0, 4},   // after the last row
        {-1, 0, "abcdXY", 0, 4},  // no caret: at the end
        {-1, -1, "abcdXY", -1, 4},
    };
    for (const Case& c : cases) {
        Playlist p = Letters(4, c.current);
        PlaylistManagerModel model(p);
        model.setSelection(c.caret >= 0 ? Rows{c.caret} : Rows{}, c.caret);
        const auto said = model.paste({"X", "Y"});
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, "2 files pasted");
        EXPECT_EQ(Order(p), c.order);
        EXPECT_EQ(p.currentIndex, c.currentAfter) << "caret " << c.caret;
        EXPECT_EQ(model.selectedRows(), Rows({c.selectedAfter}));
        EXPECT_EQ(model.caretRow(), c.selectedAfter);
    }

    // Pasting into an empty playlist works, and the count keeps the plural form even for one file.
    Playlist empty;
    PlaylistManagerModel intoEmpty(empty);
    EXPECT_EQ(intoEmpty.paste({"/x.mp3"}), "1 files pasted");
    EXPECT_EQ(empty.entries, Strings({"/x.mp3"}));
    // An empty list changes nothing and returns an empty optional, so nothing is said.
    EXPECT_FALSE(intoEmpty.paste({}));  // nothing usable on the clipboard: silence
}

TEST(PlaylistManager, MovingKeepsTheSelectionAndTheEntryInPlay) {
    struct Case {
        bool up;
        Rows selected;
        int current;
        bool moved;
        const char* order;
        Rows selectedAfter;
        int caretAfter;
        int currentAfter;
    };
    // Each selected row swaps with its neighbour. For rows {1,3,4} moving up in "abcdef", b passes
    // a and d,e pass c, giving "badecf", so c goes from 2 to 4 and the selection becomes {0,2,3}.
    // If any selected row is already at the edge, nothing moves and the call returns false.
    const Case cases[] = {
        {true, {2, 3}, 0, true, "acdbef", {1, 2}, 1, 0},
        {true, {2, 3}, 1, true, "acdbef", {1, 2}, 1, 3},  // in play was the row above
        {true, {2, 3}, 3, true, "acdbef", {1, 2}, 1, 2},  // in play is moved
        {true, {1, 3, 4}, 2, true, "badecf", {0, 2, 3}, 0, 4},
        {true, {0, 3}, 3, false, "abcdef", {0, 3}, 0, 3},  // the first row cannot go up
        {false, {2, 3}, 4, true, "abecdf", {3, 4}, 4, 2},
        {false, {2, 3}, 2, true, "abecdf", {3, 4}, 4, 3},
        {false, {1, 2, 4}, 5, true, "adbcfe", {2, 3, 5}, 5, 4},
        {false, {4, 5}, 0, false, "abcdef", {4, 5}, 4, 0},  // the last row cannot go down
    };
    for (const Case& c : cases) {
        Playlist p = Letters(6, c.current);
        PlaylistManagerModel model(p);
        model.setSelection(c.selected, c.selected.front());
        EXPECT_EQ(c.up ? model.moveUp() : model.moveDown(), c.moved);
        EXPECT_EQ(Order(p), c.order);
        EXPECT_EQ(model.selectedRows(), c.selectedAfter) << c.order;
        EXPECT_EQ(model.caretRow(), c.caretAfter) << c.order;
        EXPECT_EQ(p.currentIndex, c.currentAfter) << c.order;
        // Checks that the letter at the new currentIndex is the same one that was current before
        // the move.
        EXPECT_EQ(p.entries[static_cast<std::size_t>(std::max(p.currentIndex, 0))],
                  Letters(6, 0).entries[static_cast<std::size_t>(std::max(c.current, 0))])
            << "the entry in play is still the one marked current";
    }
}

// followCurrent(false) leaves the selection alone; followCurrent(true) replaces it with the
// current row alone and moves the caret there.
TEST(PlaylistManager, SelectionFollowsThePlayingEntryOnlyWhenAsked) {
    Playlist p = Letters(5, 0);
    PlaylistManagerModel model(p);
    model.setSelection({1, 2}, 2);
    p.currentIndex = 3;
    model.followCurrent(false);
    EXPECT_EQ(model.selectedRows(), Rows({1, 2}));
    model.followCurrent(true);
    EXPECT_EQ(model.selectedRows(), Rows({3}));
    EXPECT_EQ(model.caretRow(), 3);

    model.selectAll();
    EXPECT_EQ(model.selectedRows(), Rows({0, 1, 2, 3, 4}));
    // Rows outside the five entries are dropped and duplicates are merged. A caret outside the
    // range becomes -1.
    model.setSelection({7, 2, -1, 2}, 9);
    EXPECT_EQ(model.selectedRows(), Rows({2}));
    EXPECT_EQ(model.caretRow(), -1);
}

// A successful save writes a UTF-8 byte order mark, the #EXTM3U header and one CRLF-ended line per
// entry, then announces "Playlist saved". The picker suggests "playlist.m3u" and offers three
// filters.
TEST(SavePlaylistAsM3u, WritesWhereTheUserChose) {
    test::TempDir dir;
    test::RecordingUiPort ui;
    Speech speech;
    Playlist p;
    p.entries = {"/m/a.mp3", "http://radio.example/live"};

    // The chosen name has no extension, so ".m3u" is added to it.
    ui.saveFile = (dir / "mix").string();
    EXPECT_TRUE(SavePlaylistAsM3u(p, ui, speech));
    EXPECT_EQ(test::ReadFile(dir / "mix.m3u"),
              "\xEF\xBB\xBF#EXTM3U\r\n/m/a.mp3\r\nhttp://radio.example/live\r\n");
    EXPECT_EQ(speech.said, Strings({"Playlist saved"}));
    ASSERT_EQ(ui.pickRequests.size(), 1u);
    EXPECT_EQ(ui.pickRequests[0].fileName, "playlist.m3u");
    EXPECT_EQ(ui.pickRequests[0].filters.size(), 3u);

    // A folder that does not exist makes the write fail, which shows an error box and returns
    // false without announcing anything.
    ui.saveFile = (dir / "no-such-folder" / "x.m3u8").string();
    EXPECT_FALSE(SavePlaylistAsM3u(p, ui, speech));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Failed to save playlist.");
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kError);

    // A cancelled picker returns false with no message box.
    ui.saveFile.reset();  // cancelled
    EXPECT_FALSE(SavePlaylistAsM3u(p, ui, speech));
    EXPECT_EQ(ui.messages.size(), 1u);

    // An empty playlist shows a message and returns before any picker is opened, so the request
    // count only grows by the cancelled attempt.
    EXPECT_FALSE(SavePlaylistAsM3u(Playlist{}, ui, speech));
    EXPECT_EQ(ui.messages.back().text, "Playlist is empty.");
    EXPECT_EQ(ui.messages.back().caption, "Save Playlist");
    EXPECT_EQ(ui.pickRequests.size(), 3u);  // no picker for an empty playlist
    EXPECT_EQ(speech.said.size(), 1u);
}

}  // namespace
}  // namespace corvellum
