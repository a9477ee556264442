// What jumping to a bookmark asks of the player, decided from the playlist as it stands.
#pragma once

#include <string>

#include "playlist/playlist.h"
#include "storage/database_bookmarks.h"

namespace corvellum {

struct BookmarkJump {
    enum class Kind {
        kSeekOnly,         // the bookmark's file is the current entry: seek in it
        kPlayEntry,        // play playlist entry `index`, then seek
        kReplacePlaylist,  // the playlist becomes `path` alone, entry 0 plays, then seek
    };
    Kind kind = Kind::kSeekOnly;
    int index = -1;
    std::string path{};
    double position = 0.0;
};

// The first playlist entry with the bookmark's path (letter case aside) is played unless it is
// the current one; without such an entry the playlist is replaced by the bookmark's path.
BookmarkJump PlanBookmarkJump(const Bookmark& bookmark, const Playlist& playlist);

}  // namespace corvellum
