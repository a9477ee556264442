/*
 * Backs the Bookmarks dialog. The constructor loads every bookmark once into all_, and refill
 * copies into shown_ those the filter keeps, then selects the first. Jump and delete act on
 * shown_[selected_]. Delete also removes the id from all_, so a later filter change does not bring
 * the bookmark back.
 */
#include "bookmarks/bookmarks_model.h"

#include <algorithm>

#include "bookmarks/path_compare.h"
#include "i18n/translate.h"

namespace corvellum {

BookmarksModel::BookmarksModel(Database& db, std::string currentPath)
    : db_(db), currentPath_(std::move(currentPath)), all_(ListBookmarks(db)) {
    // With no current file, the dialog opens on every bookmark.
    filter_ = currentPath_.empty() ? kAllBookmarks : kCurrentFile;
    refill();
}

std::vector<std::string> BookmarksModel::filterTexts() {
    return {Translate("Current file"), Translate("All bookmarks")};
}

void BookmarksModel::setFilter(Filter filter) {
    filter_ = filter;
    refill();
}

void BookmarksModel::refill() {
    shown_.clear();
    for (const Bookmark& b : all_) {
        if (filter_ == kAllBookmarks || SamePathIgnoringCase(b.path, currentPath_)) {
            shown_.push_back(b);
        }
    }
    selected_ = shown_.empty() ? -1 : 0;
}

std::vector<std::string> BookmarksModel::lines() const {
    std::vector<std::string> out;
    out.reserve(shown_.size());
    for (const Bookmark& b : shown_) out.push_back(b.label);
    return out;
}

void BookmarksModel::select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(shown_.size()) ? row : -1;
}

std::optional<BookmarkJump> BookmarksModel::jumpToSelected(const Playlist& playlist) const {
    if (selected_ < 0) return std::nullopt;
    return PlanBookmarkJump(shown_[static_cast<std::size_t>(selected_)], playlist);
}

std::string BookmarksModel::deleteSelected() {
    if (selected_ < 0) return {};
    const std::int32_t id = shown_[static_cast<std::size_t>(selected_)].id;
    // The line goes whatever the database answers, as the user asked.
    DeleteBookmark(db_, id);
    shown_.erase(shown_.begin() + selected_);
    std::erase_if(all_, [id](const Bookmark& b) { return b.id == id; });
    const int count = static_cast<int>(shown_.size());
    // Example: deleting row 2 of 3 leaves 2 rows, so the selection moves to row 1; deleting the
    // only row gives -1.
    if (selected_ >= count) selected_ = count - 1;
    return Translate("Bookmark removed");
}

}  // namespace corvellum
