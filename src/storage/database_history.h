// The song history: stream titles as they were captured, the newest 100 kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"

namespace corvellum {

struct SongHistoryEntry {
    std::int32_t id = 0;
    std::string title{};
    std::int64_t timestamp = 0;
};

// Stores title unless it is empty or byte for byte the newest stored title (a
// station repeats its metadata), then trims the table to the newest 100 rows.
void AddSongHistory(Database& db, std::string_view title);
// At most 100 entries, newest first.
std::vector<SongHistoryEntry> ListSongHistory(Database& db);
void ClearSongHistory(Database& db);

}  // namespace corvellum
