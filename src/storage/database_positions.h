// Remembered playback positions, one per path or URL.
#pragma once

#include <string_view>

#include "storage/database.h"

namespace corvellum {

// Stores or replaces the position (seconds) of path; failures are ignored, as a
// lost position only means playback starts from the beginning next time.
void SavePosition(Database& db, std::string_view path, double position);
// The saved position, or 0.0 when there is none or the database is closed.
double LoadPosition(Database& db, std::string_view path);

}  // namespace corvellum
