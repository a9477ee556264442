/*
 * Keeps radio favorites: add, edit, delete, listing and ordering. A new favorite is placed like a
 * podcast subscription, at 0 while nothing has been placed by hand and one past the maximum sort
 * order otherwise. The table has no UNIQUE column, so the same URL can be stored twice. Saving an
 * order goes through SaveSortOrder.
 */
#include "storage/database_radio.h"

#include "storage/database_sort_order.h"
#include "storage/database_statement.h"

namespace corvellum {

std::int32_t AddRadioFavorite(Database& db, std::string_view name, std::string_view url) {
    // With sort orders 1 to 5 the new row gets 6; while all are 0, or the table is empty and MAX
    // is NULL, it gets 0.
    DatabaseStatement st(
        db.handle(),
        "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, (SELECT "
        "CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM "
        "radio_favorites));");
    if (!st.ok()) return -1;
    st.bindText(1, name);
    st.bindText(2, url);
    st.bindInt64(3, db.now());
    if (st.step() != SQLITE_DONE) return -1;
    return DatabaseLastInsertId(db.handle());
}

bool UpdateRadioFavorite(Database& db, std::int32_t id, std::string_view name,
                         std::string_view url) {
    // Only name and url change; created and sort_order keep their values. An unknown id still
    // steps to SQLITE_DONE and returns true.
    DatabaseStatement st(db.handle(), "UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindText(1, name);
    st.bindText(2, url);
    st.bindInt(3, id);
    return st.step() == SQLITE_DONE;
}

bool DeleteRadioFavorite(Database& db, std::int32_t id) {
    DatabaseStatement st(db.handle(), "DELETE FROM radio_favorites WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindInt(1, id);
    // Deleting an unknown id also returns true, as no row changing is not a failure.
    return st.step() == SQLITE_DONE;
}

std::vector<RadioFavorite> ListRadioFavorites(Database& db) {
    std::vector<RadioFavorite> list;
    DatabaseStatement st(db.handle(),
                         "SELECT id, name, url, created, sort_order FROM radio_favorites ORDER BY "
                         "sort_order ASC, name COLLATE NOCASE ASC;");
    if (!st.ok()) return list;
    while (st.step() == SQLITE_ROW) {
        RadioFavorite f;
        f.id = st.columnInt(0);
        f.name = st.columnText(1);
        f.url = st.columnText(2);
        f.created = st.columnInt64(3);
        f.sortOrder = st.columnInt(4);
        list.push_back(std::move(f));
    }
    return list;
}

bool SaveRadioOrder(Database& db, const std::vector<RadioFavorite>& favorites) {
    std::vector<std::int32_t> ids;
    ids.reserve(favorites.size());
    for (const RadioFavorite& f : favorites) ids.push_back(f.id);
    // The favorites' positions in the vector become sort orders 1 to n.
    return SaveSortOrder(db.handle(), "UPDATE radio_favorites SET sort_order = ? WHERE id = ?;",
                         ids);
}

bool ResetRadioOrder(Database& db) {
    // Every favorite goes back to 0, so the list is sorted by name again.
    return DatabaseExec(db.handle(), "UPDATE radio_favorites SET sort_order = 0;");
}

}  // namespace corvellum
