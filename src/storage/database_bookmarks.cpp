/*
 * Stores bookmarks as rows of path, position and creation time, and reads them back newest first,
 * each with a display label built from its path and position. Each function prepares its own
 * statement on the database's handle, so a closed database makes it return its failure value: -1,
 * false or an empty list.
 */
#include "storage/database_bookmarks.h"

#include "common/time_text.h"
#include "storage/database_statement.h"

namespace corvellum {
namespace {

// For "music/talk.mp3" the result is "talk.mp3", and a path with no slash comes back whole; the
// returned view points into path, so path must outlive it.
std::string_view FileNameOf(std::string_view path) {
    // A URL's last segment may be empty or meaningless ("http://host/"), so it is shown whole.
    if (path.find("://") != std::string_view::npos) return path;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::int32_t AddBookmark(Database& db, std::string_view path, double position) {
    DatabaseStatement st(db.handle(),
                         "INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);");
    if (!st.ok()) return -1;
    st.bindText(1, path);
    st.bindDouble(2, position);
    st.bindInt64(3, db.now());
    if (st.step() != SQLITE_DONE) return -1;
    // The id is the connection's last inserted rowid, so it is read right after the step, before
    // any other insert on this connection.
    return DatabaseLastInsertId(db.handle());
}

bool DeleteBookmark(Database& db, std::int32_t id) {
    DatabaseStatement st(db.handle(), "DELETE FROM bookmarks WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindInt(1, id);
    return st.step() == SQLITE_DONE;
}

std::vector<Bookmark> ListBookmarks(Database& db) {
    std::vector<Bookmark> list;
    DatabaseStatement st(
        db.handle(), "SELECT id, path, position, created FROM bookmarks ORDER BY created DESC;");
    if (!st.ok()) return list;
    while (st.step() == SQLITE_ROW) {
        Bookmark b;
        b.id = st.columnInt(0);
        b.path = st.columnText(1);
        b.position = st.columnDouble(2);
        b.created = st.columnInt64(3);
        // The label is not stored; it is rebuilt on every read from the path and position.
        b.label = BookmarkLabel(b.path, b.position);
        list.push_back(std::move(b));
    }
    return list;
}

std::string BookmarkLabel(std::string_view path, double position) {
    std::string label(FileNameOf(path));
    label += " @ ";
    label += FormatTime(position);
    return label;
}

}  // namespace corvellum
