// A database on a fresh temporary file with a pinned clock, and a raw query helper
// that reads what was really stored.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "storage/database.h"
#include "support/temp_dir.h"

namespace corvellum::test {

// Runs sql and returns every row as "a|b|c", rows joined by ";". NULL shows as "NULL".
inline std::string Query(sqlite3* db, const std::string& sql) {
    std::string out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        return std::string("ERROR: ") + sqlite3_errmsg(db);
    }
    bool firstRow = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (!firstRow) out += ';';
        firstRow = false;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (c > 0) out += '|';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            out += text ? std::string(text, sqlite3_column_bytes(st, c)) : "NULL";
        }
    }
    sqlite3_finalize(st);
    return out;
}

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.setClock([this] { return now; });
        ASSERT_TRUE(db.open(file()));
    }

    std::filesystem::path file() const { return dir / "Corvellum.db"; }
    std::string query(const std::string& sql) { return Query(db.handle(), sql); }

    TempDir dir;
    Database db;
    std::int64_t now = 1'700'000'000;
};

}  // namespace corvellum::test
