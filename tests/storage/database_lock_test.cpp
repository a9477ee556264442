// A second connection holding the file locked: the busy timeout waits, then the
// operation reports its failure value.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/log.h"
#include "database_fixture.h"
#include "storage/database_bookmarks.h"
#include "storage/database_radio.h"

namespace corvellum::test {
namespace {

using Clock = std::chrono::steady_clock;

// Another process's connection, here in the same process.
class OtherConnection {
  public:
    // Opens a separate SQLite connection to the same file; its result code is not checked here.
    explicit OtherConnection(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
    }
    ~OtherConnection() { sqlite3_close(db_); }
    // True only when every statement in `sql` ran with SQLITE_OK.
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Uses the steady clock, so a change to the wall clock cannot distort a measured wait.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// BEGIN IMMEDIATE takes the write lock and keeps it while the insert stays uncommitted. The add
// waits out the busy timeout and returns -1; the bounds allow roughly a five-second timeout with
// slack.
TEST_F(DatabaseTest, AWriteLockHeldPastTheBusyTimeoutFailsTheOperation) {
    OtherConnection other(file());
    ASSERT_TRUE(
        other.exec("BEGIN IMMEDIATE; INSERT INTO bookmarks (path, position, created) "
                   "VALUES ('/other', 1, 1);"));

    const auto start = Clock::now();
    EXPECT_EQ(AddBookmark(db, "/m/a.mp3", 1.0), -1);
    const double waited = SecondsSince(start);
    EXPECT_GE(waited, 4.5);
    EXPECT_LT(waited, 15.0);
    // Readers are not blocked in WAL mode; the other connection's row is not visible yet.
    EXPECT_TRUE(ListBookmarks(db).empty());

    ASSERT_TRUE(other.exec("COMMIT;"));
    // After the commit the lock is gone: the new bookmark is added, and the other connection's row
    // is visible too, giving 2.
    EXPECT_GT(AddBookmark(db, "/m/a.mp3", 1.0), 0);
    EXPECT_EQ(ListBookmarks(db).size(), 2u);
}

// A thread commits after 300 ms, inside the busy timeout. The add blocks until then and succeeds;
// a wait of at least 0.2 s shows it really waited.
TEST_F(DatabaseTest, ALockReleasedWithinTheBusyTimeoutLetsTheOperationThrough) {
    OtherConnection other(file());
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT;");
    });
    const auto start = Clock::now();
    const int id = AddRadioFavorite(db, "Waited", "http://w");
    const double waited = SecondsSince(start);
    // Joined before the checks, so the other connection is no longer used when the test ends.
    release.join();
    EXPECT_GT(id, 0);
    EXPECT_GE(waited, 0.2);
    EXPECT_EQ(ListRadioFavorites(db).size(), 1u);
}

// Both favorites start with sort order 0. Under the lock the save fails, and afterwards both are
// still 0, so no partial order was written.
TEST_F(DatabaseTest, SavingAnOrderOnALockedFileFailsAndChangesNothing) {
    const int a = AddRadioFavorite(db, "A", "http://a");
    const int b = AddRadioFavorite(db, "B", "http://b");
    OtherConnection other(file());
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
    EXPECT_FALSE(SaveRadioOrder(db, {{.id = b}, {.id = a}}));
    ASSERT_TRUE(other.exec("COMMIT;"));
    EXPECT_EQ(query("SELECT group_concat(sort_order) FROM radio_favorites;"), "0,0");
}

// An exclusive transaction by the other connection keeps this one from reading the file. `open`
// fails after waiting, the database stays closed, operations return their failure value, and the
// log records a `[DB]` line.
TEST(DatabaseOpen, AFileLockedExclusivelyFailsToOpenAfterWaiting) {
    TempDir dir;
    const auto file = dir / "Corvellum.db";
    LogStartAt(dir / "corvellum.log");
    OtherConnection other(file);
    ASSERT_TRUE(other.exec("CREATE TABLE keep (v TEXT); INSERT INTO keep VALUES ('row');"));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE; INSERT INTO keep VALUES ('pending');"));

    Database db;
    const auto start = Clock::now();
    EXPECT_FALSE(db.open(file));
    EXPECT_GE(SecondsSince(start), 4.5);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(AddRadioFavorite(db, "A", "http://a"), -1);
    EXPECT_NE(ReadFile(dir / "corvellum.log").find("[DB]"), std::string::npos);
    LogStop();

    // Once committed, the same Database object opens the file and sees the pending row.
    ASSERT_TRUE(other.exec("COMMIT;"));
    ASSERT_TRUE(db.open(file));
    EXPECT_EQ(Query(db.handle(), "SELECT group_concat(v) FROM keep;"), "row,pending");
    EXPECT_GT(AddRadioFavorite(db, "A", "http://a"), 0);
}

}  // namespace
}  // namespace corvellum::test
