/*
 * Keeps a rolling log of captured stream titles. AddSongHistory skips a title equal to the newest
 * row, inserts the rest with the database clock's time and then trims the table, while
 * ListSongHistory reads the rows back by id, highest first.
 */
#include "storage/database_history.h"

#include "storage/database_statement.h"

namespace corvellum {

void AddSongHistory(Database& db, std::string_view title) {
    if (!db.isOpen() || title.empty()) return;
    {
        DatabaseStatement last(db.handle(),
                               "SELECT title FROM song_history ORDER BY id DESC LIMIT 1;");
        if (last.ok() && last.step() == SQLITE_ROW && last.columnText(0) == title) return;
    }
    {
        DatabaseStatement insert(db.handle(),
                                 "INSERT INTO song_history (title, timestamp) VALUES (?, ?);");
        if (insert.ok()) {
            insert.bindText(1, title);
            insert.bindInt64(2, db.now());
            // A failed insert is ignored; the trim below still runs.
            insert.step();
        }
    }
    // Trimming by id rather than by timestamp keeps insertion order even when two titles share a
    // second; after the 101st insert the row with the lowest id is deleted.
    DatabaseExec(db.handle(),
                 "DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY "
                 "id DESC LIMIT 100);");
}

std::vector<SongHistoryEntry> ListSongHistory(Database& db) {
    std::vector<SongHistoryEntry> list;
    DatabaseStatement st(
        db.handle(), "SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT 100;");
    if (!st.ok()) return list;
    while (st.step() == SQLITE_ROW) {
        SongHistoryEntry e;
        e.id = st.columnInt(0);
        e.title = st.columnText(1);
        e.timestamp = st.columnInt64(2);
        list.push_back(std::move(e));
    }
    return list;
}

void ClearSongHistory(Database& db) {
    DatabaseExec(db.handle(), "DELETE FROM song_history;");
}

}  // namespace corvellum
