// The Bookmarks dialog: the bookmarks of the current file or all of them; Enter jumps to one,
// Delete removes it.
#pragma once

#include <wx/window.h>

#include <functional>

#include "bookmarks/bookmark_jump.h"
#include "common/announcer.h"
#include "playlist/playlist.h"
#include "storage/database.h"

namespace corvellum {

struct BookmarksServices {
    Database& db;
    const Playlist& playlist;  // its current entry picks "Current file"
    Announcer& announcer;
    // Carries out a jump (play or replace, then seek) before the dialog closes.
    std::function<void(const BookmarkJump&)> jump;
};

void ShowBookmarksDialog(wxWindow* parent, BookmarksServices services);

}  // namespace corvellum
