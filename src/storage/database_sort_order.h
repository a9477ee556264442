// Writing a hand-made order of radio favorites or podcast subscriptions.
#pragma once

#include <cstdint>
#include <vector>

struct sqlite3;

namespace corvellum {

// Runs updateSql ("UPDATE ... SET sort_order = ? WHERE id = ?;") for every id, giving
// the id at position i the order i + 1. All rows change or none: a step that fails
// (a locked file) rolls the whole order back and the result is false.
bool SaveSortOrder(sqlite3* db, const char* updateSql, const std::vector<std::int32_t>& ids);

}  // namespace corvellum
