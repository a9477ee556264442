/*
 * Scans the playlist in order for the first entry whose path matches the bookmark's, ignoring
 * case. A match at currentIndex only seeks, another match plays that entry, and no match replaces
 * the playlist, with index 0.
 */
#include "bookmarks/bookmark_jump.h"

#include "bookmarks/path_compare.h"

namespace corvellum {

BookmarkJump PlanBookmarkJump(const Bookmark& bookmark, const Playlist& playlist) {
    BookmarkJump jump;
    jump.path = bookmark.path;
    jump.position = bookmark.position;
    for (int i = 0; i < playlist.size(); ++i) {
        if (SamePathIgnoringCase(playlist.entries[static_cast<std::size_t>(i)], bookmark.path)) {
            jump.index = i;
            jump.kind = i == playlist.currentIndex ? BookmarkJump::Kind::kSeekOnly
                                                   : BookmarkJump::Kind::kPlayEntry;
            return jump;
        }
    }
    jump.kind = BookmarkJump::Kind::kReplacePlaylist;
    jump.index = 0;
    return jump;
}

}  // namespace corvellum
