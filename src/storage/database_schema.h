// The tables of Corvellum.db and the changes older files receive on open.
#pragma once

struct sqlite3;

namespace corvellum {

// Creates the tables that are missing. False only when file_positions cannot be
// created, which means the file is not usable at all; the other tables are tried
// regardless, as a later open tries them again.
bool CreateDatabaseTables(sqlite3* db);

// Adds the columns and tables newer than the first release. There is no version
// number: every step runs on every open, and an ALTER of a column that exists
// already fails without effect.
void MigrateDatabase(sqlite3* db);

}  // namespace corvellum
