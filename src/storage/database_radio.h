// Radio favorites, listed by hand-made order, then by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"

namespace corvellum {

struct RadioFavorite {
    std::int32_t id = 0;
    std::string name{};
    std::string url{};
    std::int64_t created = 0;
    std::int32_t sortOrder = 0;  // 0 = never placed by hand
};

// The new id, or -1. Once the list has a hand-made order the new entry goes last.
std::int32_t AddRadioFavorite(Database& db, std::string_view name, std::string_view url);
bool UpdateRadioFavorite(Database& db, std::int32_t id, std::string_view name,
                         std::string_view url);
bool DeleteRadioFavorite(Database& db, std::int32_t id);
// Ordered by sort order, then by name without regard to ASCII case.
std::vector<RadioFavorite> ListRadioFavorites(Database& db);
// Stores the list as shown: the entry at position i gets sort order i + 1.
bool SaveRadioOrder(Database& db, const std::vector<RadioFavorite>& favorites);
// Back to alphabetical order.
bool ResetRadioOrder(Database& db);

}  // namespace corvellum
