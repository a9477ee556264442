/*
 * Creates the tables of the user database and runs the changes older files need, each statement
 * passed to DatabaseExec. The CREATE texts lack sort_order and song_history, which only the
 * migrations add, so a new file is complete after both functions have run. The duration and
 * stop_action columns appear in both lists; on a new file their ALTERs fail and change nothing.
 */
#include "storage/database_schema.h"

#include "storage/database_statement.h"

namespace corvellum {
namespace {

// The texts are stored as the schema of the file, so they stay exactly as written,
// double spaces included.
constexpr const char* kCreateFilePositions =
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  "
    "last_updated INTEGER);";

// Each CREATE is tried on its own; one that fails does not stop the others.
constexpr const char* kCreateOthers[] = {
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT "
    "NOT NULL,  position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER "
    "NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT "
    "NOT NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  "
    "repeat_type INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  "
    "duration INTEGER DEFAULT 0,  stop_action INTEGER DEFAULT 0);",
};

// Each step must be harmless to run again, as all of them run on every open; a new step goes at
// the end, after the tables it alters have been created.
constexpr const char* kMigrations[] = {
    "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;",
    "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;",
    "ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT "
    "NULL, timestamp INTEGER NOT NULL);",
};

}  // namespace

bool CreateDatabaseTables(sqlite3* db) {
    if (!DatabaseExec(db, kCreateFilePositions)) return false;
    // Results are ignored here; only file_positions decides the result.
    for (const char* sql : kCreateOthers) DatabaseExec(db, sql);
    return true;
}

void MigrateDatabase(sqlite3* db) {
    // Failures such as a column that already exists are ignored, and later steps still run.
    for (const char* sql : kMigrations) DatabaseExec(db, sql);
}

}  // namespace corvellum
