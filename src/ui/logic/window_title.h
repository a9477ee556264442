// The main window's title: "Corvellum", then what plays when the user wants it there.
#pragma once

#include <string>
#include <string_view>

namespace corvellum {

struct TitleInputs {
    bool showTitleInWindow = true;
    bool video = false;            // a video is the current media
    std::string videoTitle;        // the video engine's media title; may be empty
    bool hasCurrentEntry = false;  // the playlist's current index is valid
    std::string currentEntry;      // its path or URL
    std::string titleText;         // the title text of the tags ("No title", "Nothing playing")
    // Audio media is open; after a failed open nothing is, and the entry is not named.
    bool mediaOpen = true;
};

std::string WindowTitleText(const TitleInputs& in);

// The text after the last "/" or "\" of a path or URL.
std::string_view FileNameOf(std::string_view path);

}  // namespace corvellum
