// A prepared statement that finalizes itself; shared by the database operations.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

class DatabaseStatement {
  public:
    // Prepares sql on db; ok() is false when db is null or preparing fails.
    DatabaseStatement(sqlite3* db, const char* sql);
    ~DatabaseStatement();
    DatabaseStatement(const DatabaseStatement&) = delete;
    DatabaseStatement& operator=(const DatabaseStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }

    // Parameter indexes start at 1, as in SQLite.
    void bindText(int index, std::string_view text);
    void bindInt(int index, std::int32_t value);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    // Column indexes start at 0. A NULL text column reads as "".
    std::int32_t columnInt(int index);
    std::int64_t columnInt64(int index);
    double columnDouble(int index);
    std::string columnText(int index);

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs fixed SQL through sqlite3_exec; true on success. The error text is freed.
bool DatabaseExec(sqlite3* db, const char* sql);

// The rowid of the last insert, as the 32-bit id the records carry.
std::int32_t DatabaseLastInsertId(sqlite3* db);

}  // namespace corvellum
