// Bookmarks: saved positions in media items, listed newest first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"

namespace corvellum {

struct Bookmark {
    std::int32_t id = 0;
    std::string path{};
    double position = 0.0;
    std::string label{};  // "talk.mp3 @ 1:02:05"
    std::int64_t created = 0;
};

// The new id, or -1.
std::int32_t AddBookmark(Database& db, std::string_view path, double position);
bool DeleteBookmark(Database& db, std::int32_t id);
std::vector<Bookmark> ListBookmarks(Database& db);

// File name of path (the whole text for a URL), " @ ", and the time in whole seconds.
std::string BookmarkLabel(std::string_view path, double position);

}  // namespace corvellum
