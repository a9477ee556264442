/*
 * Keeps one playback position per path or URL in file_positions, whose primary key is the path
 * text; saving replaces the row and loading returns 0.0 when nothing matches.
 */
#include "storage/database_positions.h"

#include "storage/database_statement.h"

namespace corvellum {

void SavePosition(Database& db, std::string_view path, double position) {
    // Because path is the primary key, saving the same path again replaces the old row instead of
    // adding a second one.
    DatabaseStatement st(db.handle(),
                         "INSERT OR REPLACE INTO file_positions (path, position, last_updated) "
                         "VALUES (?, ?, ?);");
    if (!st.ok()) return;
    st.bindText(1, path);
    st.bindDouble(2, position);
    st.bindInt64(3, db.now());
    st.step();
}

double LoadPosition(Database& db, std::string_view path) {
    DatabaseStatement st(db.handle(), "SELECT position FROM file_positions WHERE path = ?;");
    if (!st.ok()) return 0.0;
    st.bindText(1, path);
    if (st.step() != SQLITE_ROW) return 0.0;
    return st.columnDouble(0);
}

}  // namespace corvellum
