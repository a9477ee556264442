#include "storage/database_sort_order.h"

#include "storage/database_statement.h"

namespace corvellum {

bool SaveSortOrder(sqlite3* db, const char* updateSql, const std::vector<std::int32_t>& ids) {
    DatabaseStatement st(db, updateSql);
    if (!st.ok()) return false;
    // Without the transaction a failure halfway would leave the list in a mix of
    // the old and the new order.
    if (!DatabaseExec(db, "BEGIN IMMEDIATE;")) return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        st.reset();
        st.bindInt(1, static_cast<std::int32_t>(i + 1));
        st.bindInt(2, ids[i]);
        if (st.step() != SQLITE_DONE) {
            st.reset();
            DatabaseExec(db, "ROLLBACK;");
            return false;
        }
    }
    st.reset();
    if (DatabaseExec(db, "COMMIT;")) return true;
    DatabaseExec(db, "ROLLBACK;");
    return false;
}

}  // namespace corvellum
