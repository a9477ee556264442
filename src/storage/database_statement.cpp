/*
 * Wraps one prepared SQLite statement and adds two helpers that work on a connection. A null
 * connection or SQL that fails to prepare leaves stmt_ null, which ok() reports and the callers
 * check before binding. The destructor finalizes the statement, so each statement lives exactly as
 * long as its scope.
 */
#include "storage/database_statement.h"

namespace corvellum {

DatabaseStatement::DatabaseStatement(sqlite3* db, const char* sql) {
    if (db == nullptr) return;
    // A length of -1 makes SQLite read the SQL up to its terminating zero.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

DatabaseStatement::~DatabaseStatement() {
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare needs no special case.
    sqlite3_finalize(stmt_);
}

void DatabaseStatement::bindText(int index, std::string_view text) {
    // Bound with its length so the text is stored exactly, and copied because the
    // caller's buffer may not outlive the step.
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void DatabaseStatement::bindInt(int index, std::int32_t value) {
    sqlite3_bind_int(stmt_, index, value);
}

void DatabaseStatement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void DatabaseStatement::bindDouble(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
}

// The raw SQLite code is returned: SQLITE_ROW, SQLITE_DONE or an error code.
int DatabaseStatement::step() {
    return sqlite3_step(stmt_);
}

void DatabaseStatement::reset() {
    // SQLite keeps the bindings across a reset; the callers bind every parameter again anyway.
    sqlite3_reset(stmt_);
}

std::int32_t DatabaseStatement::columnInt(int index) {
    return sqlite3_column_int(stmt_, index);
}

std::int64_t DatabaseStatement::columnInt64(int index) {
    return sqlite3_column_int64(stmt_, index);
}

double DatabaseStatement::columnDouble(int index) {
    return sqlite3_column_double(stmt_, index);
}

std::string DatabaseStatement::columnText(int index) {
    // A NULL column gives a null pointer and so an empty string; the length comes from
    // sqlite3_column_bytes, called after the text, so zero bytes inside the text are kept.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

bool DatabaseExec(sqlite3* db, const char* sql) {
    if (db == nullptr) return false;
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The error message is freed unread; only the result code reaches the caller.
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

std::int32_t DatabaseLastInsertId(sqlite3* db) {
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(db));
}

}  // namespace corvellum
