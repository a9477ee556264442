/*
 * Handles the bookmark command: an empty path or a negative result from AddBookmark returns false
 * with nothing announced; otherwise the translated confirmation is announced.
 */
#include "bookmarks/bookmark_command.h"

#include "i18n/translate.h"
#include "storage/database_bookmarks.h"

namespace corvellum {

bool BookmarkCurrentPosition(Database& db, std::string_view currentPath, double positionSeconds,
                             Announcer& announcer) {
    if (currentPath.empty()) return false;
    if (AddBookmark(db, currentPath, positionSeconds) < 0) return false;
    announcer.announce(Translate("Bookmark added"), true);
    return true;
}

}  // namespace corvellum
