#include "bookmarks/song_history_model.h"

#include <gtest/gtest.h>

#include <string_view>

#include "storage/database_fixture.h"
#include "support/local_time.h"
#include "support/recording_ui_port.h"

namespace corvellum {
namespace {

using Strings = std::vector<std::string>;

class Speech : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool) override { said.emplace_back(text); }
    Strings said;
};

class SongHistoryTest : public test::DatabaseTest {
  protected:
    void capture(const char* title) {
        ++now;
        AddSongHistory(db, title);
    }
    test::ScopedTimeZone zone{"Europe/Paris"};
    test::RecordingUiPort ui;
    Speech speech;
};

TEST_F(SongHistoryTest, RowsAreNewestFirstWithTheLocalTime) {
    now = test::LocalTime(2024, 7, 14, 21, 5) - 1;
    capture("Artist - First");
    capture("Artist - Second");
    SongHistoryModel model(db);
    EXPECT_EQ(model.rows(), Strings({"Artist - Second\t2024-07-14 21:05:01",
                                     "Artist - First\t2024-07-14 21:05:00"}));
    EXPECT_EQ(model.selected(), 0);
}

TEST_F(SongHistoryTest, CopyPutsTheTitleAloneOnTheClipboard) {
    capture("Old song");
    capture("New song");
    SongHistoryModel model(db);
    model.select(1);
    EXPECT_TRUE(model.copySelected(ui, speech));
    EXPECT_EQ(ui.clipboard, "Old song");
    EXPECT_EQ(speech.said, Strings({"Song copied"}));

    ui.clipboardWritable = false;
    EXPECT_FALSE(model.copySelected(ui, speech));
    EXPECT_EQ(speech.said.size(), 1u);

    Database closed;
    SongHistoryModel empty(closed);  // no database: no rows
    EXPECT_EQ(empty.selected(), -1);
    EXPECT_FALSE(empty.copySelected(ui, speech));
}

TEST_F(SongHistoryTest, ClearOnlyAfterYes) {
    capture("A");
    capture("B");
    SongHistoryModel model(db);
    Strings asked;
    bool answer = false;
    const ConfirmQuestion confirm = [&](const std::string& text, const std::string& caption) {
        asked.push_back(text + " | " + caption);
        return answer;
    };
    EXPECT_FALSE(model.clear(confirm));
    EXPECT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(ListSongHistory(db).size(), 2u);

    answer = true;
    EXPECT_TRUE(model.clear(confirm));
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(model.selected(), -1);
    EXPECT_TRUE(ListSongHistory(db).empty());
    EXPECT_EQ(asked, Strings(2, "Clear all song history? | Song History"));
}

}  // namespace
}  // namespace corvellum
