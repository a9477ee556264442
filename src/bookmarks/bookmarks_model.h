// The Bookmarks dialog: the bookmarks of the current file or all of them, jump and delete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bookmarks/bookmark_jump.h"
#include "playlist/playlist.h"
#include "storage/database.h"
#include "storage/database_bookmarks.h"

namespace corvellum {

class BookmarksModel {
  public:
    enum Filter { kCurrentFile = 0, kAllBookmarks = 1 };

    // Loads every bookmark (newest first) and shows those of currentPath (the playlist's
    // current entry), or all of them when currentPath is empty.
    BookmarksModel(Database& db, std::string currentPath);

    // Translated combo texts, index = Filter.
    static std::vector<std::string> filterTexts();
    Filter filter() const { return filter_; }
    // Refills the list; the first line is selected when there is one.
    void setFilter(Filter filter);

    const std::vector<Bookmark>& shown() const { return shown_; }
    std::vector<std::string> lines() const;
    int selected() const { return selected_; }
    void select(int row);

    // Enter or a double-click: what the player does (the dialog then closes); nothing without
    // a selection.
    std::optional<BookmarkJump> jumpToSelected(const Playlist& playlist) const;
    // Delete: removes the selected bookmark from the database and both lists, keeps the index
    // (or takes the last line), and gives "Bookmark removed"; empty without a selection.
    std::string deleteSelected();

  private:
    void refill();

    Database& db_;
    std::string currentPath_;
    std::vector<Bookmark> all_;
    std::vector<Bookmark> shown_;
    Filter filter_ = kAllBookmarks;
    int selected_ = -1;
};

}  // namespace corvellum
