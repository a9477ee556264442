// The M key: a bookmark at the position that plays now.
#pragma once

#include <string_view>

#include "common/announcer.h"
#include "storage/database.h"

namespace corvellum {

// Stores a bookmark of currentPath (the playlist's current entry; empty when there is none,
// and then nothing happens) at positionSeconds and says "Bookmark added" once it is stored.
// True when a bookmark was stored.
bool BookmarkCurrentPosition(Database& db, std::string_view currentPath, double positionSeconds,
                             Announcer& announcer);

}  // namespace corvellum
