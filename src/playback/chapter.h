// One entry of the player's chapter list, whether it came from the file's tags, a podcast's
// chapter document or a YouTube download.
#pragma once

#include <string>

namespace corvellum {

struct Chapter {
    // Seconds from the start of the media.
    double start = 0;
    // UTF-8; may be empty.
    std::string title;
};

}  // namespace corvellum
