// Opening the database: location, schema, migrations, unusable files, and what every
// operation does while the connection is closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/log.h"
#include "common/paths.h"
#include "database_fixture.h"
#include "storage/database_bookmarks.h"
#include "storage/database_history.h"
#include "storage/database_podcasts.h"
#include "storage/database_positions.h"
#include "storage/database_radio.h"
#include "storage/database_schedule.h"

namespace corvellum::test {
namespace {

// Renders each column as name:default in declaration order, so a column with no default ends in a
// bare colon; the expected strings below show the rows joined by semicolons. The table name is
// pasted into the SQL text, so it suits only the literal names the tests pass.
std::string Columns(sqlite3* db, const std::string& table) {
    return Query(db, "SELECT name || ':' || ifnull(dflt_value, '') FROM pragma_table_info('" +
                         table + "') ORDER BY cid;");
}

// The fixture has already opened the database on file(). The sort_order, duration and stop_action
// columns, with their defaults of 0, must be there on a fresh file just as on a migrated one.
TEST_F(DatabaseTest, FreshFileGetsEveryTableAndTheMigratedColumns) {
    EXPECT_TRUE(std::filesystem::exists(file()));
    // sqlite_% is left out because SQLite keeps its own sqlite_sequence table once an
    // AUTOINCREMENT table exists; only the program's six tables are compared.
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name;"),
              "bookmarks;file_positions;podcast_subscriptions;radio_favorites;scheduled_events;"
              "song_history");
    EXPECT_EQ(Columns(db.handle(), "file_positions"), "path:;position:;last_updated:");
    EXPECT_EQ(Columns(db.handle(), "bookmarks"), "id:;path:;position:;created:");
    EXPECT_EQ(Columns(db.handle(), "radio_favorites"), "id:;name:;url:;created:;sort_order:0");
    EXPECT_EQ(Columns(db.handle(), "podcast_subscriptions"),
              "id:;name:;feed_url:;image_url:;last_updated:;sort_order:0");
    EXPECT_EQ(Columns(db.handle(), "scheduled_events"),
              "id:;name:;action:;source_type:;source_path:;radio_station_id:0;scheduled_time:;"
              "repeat_type:0;enabled:1;last_run:0;duration:0;stop_action:0");
    EXPECT_EQ(Columns(db.handle(), "song_history"), "id:;title:;timestamp:");
    // The stored schema is the statement as written, double spaces included.
    EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = 'file_positions';"),
              "CREATE TABLE file_positions (  path TEXT PRIMARY KEY,  position REAL,  "
              "last_updated INTEGER)");
    // open must switch the file to write-ahead logging and wait up to 5000 ms on a locked database
    // instead of failing at once.
    EXPECT_EQ(query("PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(query("PRAGMA busy_timeout;"), "5000");
}

// A second open while connected returns true but changes nothing: the handle stays the same and
// the other path is never created.
TEST_F(DatabaseTest, OpenWhileOpenKeepsTheConnectionAndReopeningKeepsTheData) {
    sqlite3* before = db.handle();
    EXPECT_TRUE(db.open(dir / "other.db"));
    EXPECT_EQ(db.handle(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.db"));

    // A row written before close lets the reopen below prove that the data survived.
    ASSERT_GT(AddRadioFavorite(db, "Jazz", "http://jazz"), 0);
    db.close();
    EXPECT_FALSE(db.isOpen());

    // The second open runs the ALTERs again; they must fail without effect.
    ASSERT_TRUE(db.open(file()));
    ASSERT_EQ(ListRadioFavorites(db).size(), 1u);
    // The migrated column is present exactly once after a repeated open.
    EXPECT_EQ(query("SELECT count(*) FROM pragma_table_info('radio_favorites') WHERE name = "
                    "'sort_order';"),
              "1");
}

// Builds a file by hand with the older schema. It has no sort_order on radio_favorites or
// podcast_subscriptions, no duration or stop_action on scheduled_events and no song_history table.
// Opening it must add what is missing and keep each old row readable.
TEST(DatabaseOpen, MigratesAFileFromBeforeTheNewerColumnsKeepingEveryRow) {
    TempDir dir;
    const auto file = dir / "Corvellum.db";
    {
        sqlite3* old = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &old), SQLITE_OK);
        const char* schema =
            "CREATE TABLE file_positions (path TEXT PRIMARY KEY, position REAL, last_updated "
            "INTEGER);"
            "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, "
            "position REAL NOT NULL, created INTEGER NOT NULL);"
            "CREATE TABLE radio_favorites (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
            "NULL, url TEXT NOT NULL, created INTEGER NOT NULL);"
            "CREATE TABLE podcast_subscriptions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT "
            "NOT NULL, feed_url TEXT NOT NULL UNIQUE, image_url TEXT, last_updated INTEGER NOT "
            "NULL);"
            "CREATE TABLE scheduled_events (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
            "NULL, action INTEGER NOT NULL, source_type INTEGER NOT NULL, source_path TEXT NOT "
            "NULL, radio_station_id INTEGER DEFAULT 0, scheduled_time INTEGER NOT NULL, "
            "repeat_type INTEGER DEFAULT 0, enabled INTEGER DEFAULT 1, last_run INTEGER DEFAULT "
            "0);"
            "INSERT INTO file_positions VALUES ('/m/a.mp3', 12.5, 100);"
            "INSERT INTO bookmarks (path, position, created) VALUES ('/m/a.mp3', 3.0, 100);"
            "INSERT INTO radio_favorites (name, url, created) VALUES ('Old FM', 'http://old', 1);"
            "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES "
            "('Cast', 'http://feed', NULL, 5);"
            "INSERT INTO scheduled_events (name, action, source_type, source_path, "
            "scheduled_time, last_run) VALUES ('Wake', 1, 0, '/m/a.mp3', 500, 400);";
        // sqlite3_exec runs every statement in the string in turn and stops at the first error, so
        // SQLITE_OK means the whole old schema and all its rows are in place.
        ASSERT_EQ(sqlite3_exec(old, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        // The raw connection is closed before Database opens the file, so only one connection
        // touches it.
        sqlite3_close(old);
    }

    Database db;
    ASSERT_TRUE(db.open(file));
    EXPECT_DOUBLE_EQ(LoadPosition(db, "/m/a.mp3"), 12.5);
    EXPECT_EQ(ListBookmarks(db).size(), 1u);

    const auto favorites = ListRadioFavorites(db);
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0].name, "Old FM");
    EXPECT_EQ(favorites[0].sortOrder, 0);

    const auto podcasts = ListPodcasts(db);
    ASSERT_EQ(podcasts.size(), 1u);
    EXPECT_EQ(podcasts[0].imageUrl, "");  // NULL reads as empty text
    EXPECT_EQ(podcasts[0].sortOrder, 0);

    const auto events = ListScheduledEvents(db);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Wake");
    EXPECT_EQ(events[0].action, 1);
    // lastRun 400 comes from the old row; duration and stopAction read 0 because that is the
    // default of the added columns.
    EXPECT_EQ(events[0].lastRun, 400);
    EXPECT_EQ(events[0].duration, 0);
    EXPECT_EQ(events[0].stopAction, 0);

    // song_history is absent from the old file, so this works only if open created the missing
    // table.
    AddSongHistory(db, "First title");
    EXPECT_EQ(ListSongHistory(db).size(), 1u);
}

// Without installed.txt in the program folder the database sits beside the program; with it, the
// database goes under XDG_CONFIG_HOME in a Corvellum folder. Both settings are process-wide, so
// they are saved first. EXPECT rather than ASSERT lets the restore at the end always run.
TEST(DatabaseOpen, FindsTheFileByThePortableAndInstalledRule) {
    TempDir dir;
    const auto program = dir / "program";
    const auto config = dir / "config";
    std::filesystem::create_directories(program);
    const auto savedFolder = ProgramFolder();
    // The text is copied at once because setenv may overwrite the memory that getenv returned.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfigValue = savedConfig ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SetProgramFolder(program);

    {
        Database db;
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(std::filesystem::exists(program / "Corvellum.db"));
    }
    // An empty marker file is enough to switch to the installed location.
    WriteFile(program / "installed.txt", "");
    {
        Database db;
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(std::filesystem::exists(config / "Corvellum" / "Corvellum.db"));
    }

    SetProgramFolder(savedFolder);
    // A variable that was unset before is unset again, not left set to empty text.
    if (savedConfig) {
        setenv("XDG_CONFIG_HOME", savedConfigValue.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// Every operation on a closed connection: its failure value, no crash, nothing written.
void ExpectEveryOperationFails(Database& db) {
    // SavePosition returns nothing, so its failure shows only in the LoadPosition below and in the
    // row count the caller checks after reopening.
    SavePosition(db, "/m/a.mp3", 5.0);
    EXPECT_EQ(LoadPosition(db, "/m/a.mp3"), 0.0);
    // The failure values differ by kind: adders return -1 as the id, changes return false, and
    // lists come back empty.
    EXPECT_EQ(AddBookmark(db, "/m/a.mp3", 1.0), -1);
    EXPECT_FALSE(DeleteBookmark(db, 1));
    EXPECT_TRUE(ListBookmarks(db).empty());
    EXPECT_EQ(AddRadioFavorite(db, "A", "http://a"), -1);
    EXPECT_FALSE(UpdateRadioFavorite(db, 1, "A", "http://a"));
    EXPECT_FALSE(DeleteRadioFavorite(db, 1));
    EXPECT_TRUE(ListRadioFavorites(db).empty());
    EXPECT_FALSE(SaveRadioOrder(db, {RadioFavorite{.id = 1}}));
    EXPECT_FALSE(ResetRadioOrder(db));
    EXPECT_EQ(AddPodcast(db, "P", "http://p", ""), -1);
    EXPECT_FALSE(DeletePodcast(db, 1));
    EXPECT_FALSE(TouchPodcast(db, 1));
    EXPECT_TRUE(ListPodcasts(db).empty());
    EXPECT_FALSE(SavePodcastOrder(db, {PodcastSubscription{.id = 1}}));
    EXPECT_FALSE(ResetPodcastOrder(db));
    // The event has an id, a name, a path and a time, so the closed connection is the only reason
    // for it to fail.
    ScheduledEvent event{.id = 1, .name = "E", .sourcePath = "/m/a.mp3", .scheduledTime = 1};
    EXPECT_EQ(AddScheduledEvent(db, event), -1);
    EXPECT_FALSE(UpdateScheduledEvent(db, event));
    EXPECT_FALSE(DeleteScheduledEvent(db, 1));
    EXPECT_FALSE(SetScheduledEventEnabled(db, 1, false));
    EXPECT_FALSE(SetScheduledEventLastRun(db, 1, 5));
    EXPECT_FALSE(SetScheduledEventTime(db, 1, 5));
    EXPECT_TRUE(ListScheduledEvents(db).empty());
    EXPECT_TRUE(ListDueScheduledEvents(db).empty());
    // AddSongHistory and ClearSongHistory return nothing, so for these only the absence of a crash
    // and the empty listing are checked.
    AddSongHistory(db, "Title");
    EXPECT_TRUE(ListSongHistory(db).empty());
    ClearSongHistory(db);
}

// The same checks run on a connection that was never opened and on one that was closed. Reopening
// afterwards shows that none of the failed calls wrote anything and that the earlier row survived.
TEST(DatabaseClosed, EveryOperationReturnsItsFailureValue) {
    TempDir dir;
    Database db;
    {
        SCOPED_TRACE("never opened");
        ExpectEveryOperationFails(db);
    }
    ASSERT_TRUE(db.open(dir / "Corvellum.db"));
    ASSERT_GT(AddRadioFavorite(db, "Kept", "http://kept"), 0);
    db.close();
    {
        SCOPED_TRACE("after close");
        ExpectEveryOperationFails(db);
    }
    // Nothing the closed calls tried reached the file.
    ASSERT_TRUE(db.open(dir / "Corvellum.db"));
    // Zero rows shows that the SavePosition calls made while closed wrote nothing.
    EXPECT_EQ(Query(db.handle(), "SELECT count(*) FROM file_positions;"), "0");
    EXPECT_EQ(Query(db.handle(), "SELECT name FROM radio_favorites;"), "Kept");
}

TEST(DatabaseOpen, AFileThatIsNoDatabaseIsLeftAloneAndOpenFails) {
    TempDir dir;
    // Logging goes to a file in the temporary folder so that each case can look for its own path
    // in it.
    LogStartAt(dir / "corvellum.log");

    std::string binary;
    // A fixed 4096-byte pattern, the same on every run, so a failure can be reproduced.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"short.db", "hello"},
        {"playlist.db", "#EXTM3U\n/m/a.mp3\n"},
        {"binary.db", binary},
        // A real header with a page size that cannot be.
        {"header.db",
         std::string("SQLite format 3\0", 16) + std::string(84, '\xff') + std::string(412, '\0')},
    };
    // Each unusable file must fail to open and stay byte for byte as it was. It must get no -wal
    // file beside it, leave every operation failing, and have its path written to the log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / c.name;
        WriteFile(file, c.bytes);
        Database db;
        EXPECT_FALSE(db.open(file));
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(ReadFile(file), c.bytes);
        // A -wal file would appear only once the connection had used the file in write-ahead mode.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        ExpectEveryOperationFails(db);
        EXPECT_NE(ReadFile(dir / "corvellum.log").find(file.string()), std::string::npos);
    }

    {
        SCOPED_TRACE("a folder, and a file in a missing folder");
        Database db;
        // A folder cannot be opened as a database, and a file in a missing folder fails without
        // the folder being created.
        EXPECT_FALSE(db.open(dir.path()));
        EXPECT_FALSE(db.open(dir / "missing" / "Corvellum.db"));
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    }
    // File logging is stopped before the temporary folder that holds the log goes away.
    LogStop();
}

// The texts include quotes, a fragment that would end a statement, non-ASCII letters, emoji,
// printf and SQL parameter markers, a backslash and control characters. Each text goes through
// every table and must come back unchanged, which holds only if the texts are bound as values and
// not pasted into the SQL.
TEST_F(DatabaseTest, QuotesAndUnicodeAreStoredAndReadBackUnchanged) {
    const std::string texts[] = {
        "It's \"quoted\"",
        "x'); DROP TABLE radio_favorites; --",
        "Radio Fréquence Café – Ünïcödé",
        "日本語のラジオ 📻 עברית",
        "back\\slash %s %d ? :name @p $1",
        std::string("line\nbreak\ttab"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        SavePosition(db, text, 42.25);
        EXPECT_DOUBLE_EQ(LoadPosition(db, text), 42.25);

        // Each column gets its own suffix, so two columns that were swapped or mixed up would show
        // in the comparisons.
        const int favorite = AddRadioFavorite(db, text, text + "/url");
        ASSERT_GT(favorite, 0);
        const int podcast = AddPodcast(db, text, text + "/feed", text + "/image");
        ASSERT_GT(podcast, 0);
        const int bookmark = AddBookmark(db, text, 1.0);
        ASSERT_GT(bookmark, 0);
        ScheduledEvent event{.name = text, .sourcePath = text + "/source", .scheduledTime = 9};
        const int scheduled = AddScheduledEvent(db, event);
        ASSERT_GT(scheduled, 0);
        AddSongHistory(db, text);

        // The lists also hold rows from earlier iterations, so only the row with this iteration's
        // id is checked.
        for (const auto& f : ListRadioFavorites(db)) {
            if (f.id != favorite) continue;
            EXPECT_EQ(f.name, text);
            EXPECT_EQ(f.url, text + "/url");
        }
        for (const auto& p : ListPodcasts(db)) {
            if (p.id != podcast) continue;
            EXPECT_EQ(p.name, text);
            EXPECT_EQ(p.feedUrl, text + "/feed");
            EXPECT_EQ(p.imageUrl, text + "/image");
        }
        for (const auto& b : ListBookmarks(db)) {
            if (b.id != bookmark) continue;
            EXPECT_EQ(b.path, text);
        }
        for (const auto& e : ListScheduledEvents(db)) {
            if (e.id != scheduled) continue;
            EXPECT_EQ(e.name, text);
            EXPECT_EQ(e.sourcePath, text + "/source");
        }
        // front() is the entry just added, which shows that ListSongHistory puts the newest first.
        EXPECT_EQ(ListSongHistory(db).front().title, text);
    }
    // Each text is a distinct favorite and a distinct position path, so both counts equal the
    // number of texts, 6.
    EXPECT_EQ(ListRadioFavorites(db).size(), std::size(texts));
    EXPECT_EQ(query("SELECT count(*) FROM file_positions;"), std::to_string(std::size(texts)));
}

}  // namespace
}  // namespace corvellum::test
