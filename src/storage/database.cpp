#include "storage/database.h"

#include <sqlite3.h>

#include <ctime>
#include <string>

#include "common/log.h"
#include "common/paths.h"
#include "storage/database_schema.h"
#include "storage/database_statement.h"

namespace corvellum {
namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

Database::Database() = default;

Database::~Database() {
    close();
}

bool Database::open() {
    return open(DatabaseFilePath(ProgramFolder()));
}

bool Database::open(const std::filesystem::path& file) {
    if (db_ != nullptr) return true;

    const std::string name = file.string();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        LogWriteF("DB", "Cannot open %s: %s", name.c_str(),
                  db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }

    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A file system without shared memory keeps the rollback journal; the database
    // works either way, so the outcome is not checked.
    DatabaseExec(db, "PRAGMA journal_mode=WAL;");

    // SQLite reads the file lazily, so a file that is not a database, or one locked
    // past the busy timeout, shows up here. Nothing has been written to it.
    if (!CreateDatabaseTables(db)) {
        LogWriteF("DB", "Cannot use %s: %s", name.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    MigrateDatabase(db);
    db_ = db;
    // SQLite falls back to read-only without a word when the file cannot be written.
    readOnly_ = sqlite3_db_readonly(db, "main") == 1;
    if (readOnly_) LogWriteF("DB", "%s is read-only: changes will not be kept", name.c_str());
    return true;
}

void Database::close() {
    if (db_ == nullptr) return;
    sqlite3_close(db_);
    db_ = nullptr;
    readOnly_ = false;
}

std::filesystem::path Database::file() const {
    if (!db_) return {};
    const char* name = sqlite3_db_filename(db_, "main");
    return name ? std::filesystem::path(name) : std::filesystem::path();
}

std::int64_t Database::now() const {
    if (clock_) return clock_();
    return static_cast<std::int64_t>(std::time(nullptr));
}

void Database::setClock(Clock clock) {
    clock_ = std::move(clock);
}

std::filesystem::path DatabaseFilePath(const std::filesystem::path& programFolder) {
    return UserFilesFolder(programFolder) / "Corvellum.db";
}

}  // namespace corvellum
