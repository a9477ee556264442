/*
 * Keeps podcast subscriptions: single and bulk adds, delete, feed moves, touch, listing and
 * ordering. A new row gets sort_order 0 while no row has been placed by hand, or one past the
 * current maximum once some have, so a hand-ordered list gains new feeds at its end while an
 * unordered one stays by name. The bulk add runs every insert inside one transaction with a single
 * prepared statement that is reset between rows. Saving an order is left to SaveSortOrder.
 */
#include "storage/database_podcasts.h"

#include "storage/database_sort_order.h"
#include "storage/database_statement.h"

namespace corvellum {

std::int32_t AddPodcast(Database& db, std::string_view name, std::string_view feedUrl,
                        std::string_view imageUrl) {
    // With sort orders 1, 2 and 3 the new row gets 4; with all rows at 0, or none at all (MAX is
    // NULL), it gets 0. A feed_url already stored breaks UNIQUE, so the step fails and the result
    // is -1.
    DatabaseStatement st(db.handle(),
                         "INSERT INTO podcast_subscriptions (name, feed_url, image_url, "
                         "last_updated, sort_order) VALUES (?, ?, ?, ?, (SELECT CASE WHEN "
                         "MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM "
                         "podcast_subscriptions));");
    if (!st.ok()) return -1;
    st.bindText(1, name);
    st.bindText(2, feedUrl);
    st.bindText(3, imageUrl);
    st.bindInt64(4, db.now());
    if (st.step() != SQLITE_DONE) return -1;
    return DatabaseLastInsertId(db.handle());
}

std::vector<std::int32_t> AddPodcasts(Database& db, const std::vector<NewPodcast>& podcasts,
                                      const std::function<void(std::size_t done)>& progress) {
    // progress is called after every 500th feed, and once more with the full count after the
    // commit.
    constexpr std::size_t kProgressEvery = 500;
    sqlite3* handle = db.handle();
    // BEGIN IMMEDIATE takes the write lock at once, so a locked file fails here before any row is
    // inserted.
    if (!handle || !DatabaseExec(handle, "BEGIN IMMEDIATE;")) return {};
    std::vector<std::int32_t> ids;
    ids.reserve(podcasts.size());
    bool ok = true;
    {
        // The place after the hand-ordered ones is read once, not once per feed.
        std::int32_t next = 0;
        DatabaseStatement top(handle, "SELECT MAX(sort_order) FROM podcast_subscriptions;");
        ok = top.ok() && top.step() == SQLITE_ROW;
        // On an empty table MAX is NULL, which columnInt reads as 0, so next stays 0.
        if (ok && top.columnInt(0) > 0) next = top.columnInt(0) + 1;
        DatabaseStatement st(handle,
                             "INSERT OR IGNORE INTO podcast_subscriptions (name, feed_url, "
                             "image_url, last_updated, sort_order) VALUES (?, ?, '', ?, ?);");
        ok = ok && st.ok();
        // Every feed in the batch gets the same last_updated time.
        const std::int64_t now = db.now();
        for (std::size_t i = 0; ok && i < podcasts.size(); ++i) {
            st.reset();
            st.bindText(1, podcasts[i].name);
            st.bindText(2, podcasts[i].feedUrl);
            st.bindInt64(3, now);
            st.bindInt(4, next);
            if (st.step() != SQLITE_DONE) {
                ok = false;
                break;
            }
            // INSERT OR IGNORE skips a duplicate feed_url without an error, so a change count of 0
            // marks it; for the list A, B, A on an empty table the third entry gets -1.
            if (sqlite3_changes(handle) == 0) {
                ids.push_back(-1);
            } else {
                ids.push_back(DatabaseLastInsertId(handle));
                // While next is 0 every row stays unplaced, at 0; otherwise each inserted row
                // takes the next place, and skipped ones take none.
                if (next > 0) ++next;
            }
            if (progress && (i + 1) % kProgressEvery == 0) progress(i + 1);
        }
        // The statement is reset so it is no longer active when COMMIT runs.
        st.reset();
    }
    // Any failed step or commit rolls back every insert and returns an empty vector; an empty
    // input also returns an empty vector, after its commit.
    if (ok && DatabaseExec(handle, "COMMIT;")) {
        if (progress) progress(podcasts.size());
        return ids;
    }
    DatabaseExec(handle, "ROLLBACK;");
    return {};
}

bool DeletePodcast(Database& db, std::int32_t id) {
    DatabaseStatement st(db.handle(), "DELETE FROM podcast_subscriptions WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindInt(1, id);
    return st.step() == SQLITE_DONE;
}

bool MovePodcastFeed(Database& db, std::int32_t id, std::string_view feedUrl) {
    DatabaseStatement st(db.handle(),
                         "UPDATE OR IGNORE podcast_subscriptions SET feed_url = ? WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindText(1, feedUrl);
    st.bindInt(2, id);
    // The change count is read right after the step; both a skipped duplicate and an unknown id
    // give 0 and so false.
    return st.step() == SQLITE_DONE && sqlite3_changes(db.handle()) > 0;
}

bool TouchPodcast(Database& db, std::int32_t id) {
    DatabaseStatement st(db.handle(),
                         "UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindInt64(1, db.now());
    st.bindInt(2, id);
    return st.step() == SQLITE_DONE;
}

std::vector<PodcastSubscription> ListPodcasts(Database& db) {
    std::vector<PodcastSubscription> list;
    DatabaseStatement st(db.handle(),
                         "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM "
                         "podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    if (!st.ok()) return list;
    while (st.step() == SQLITE_ROW) {
        PodcastSubscription p;
        p.id = st.columnInt(0);
        p.name = st.columnText(1);
        p.feedUrl = st.columnText(2);
        p.imageUrl = st.columnText(3);
        p.lastUpdated = st.columnInt64(4);
        p.sortOrder = st.columnInt(5);
        list.push_back(std::move(p));
    }
    return list;
}

bool SavePodcastOrder(Database& db, const std::vector<PodcastSubscription>& podcasts) {
    std::vector<std::int32_t> ids;
    ids.reserve(podcasts.size());
    // Only the ids are used: their order in the vector becomes the stored order 1, 2, 3 and so on.
    for (const PodcastSubscription& p : podcasts) ids.push_back(p.id);
    return SaveSortOrder(db.handle(),
                         "UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", ids);
}

bool ResetPodcastOrder(Database& db) {
    // With every row at 0 the list falls back to name order, and new rows are again added at 0.
    return DatabaseExec(db.handle(), "UPDATE podcast_subscriptions SET sort_order = 0;");
}

}  // namespace corvellum
