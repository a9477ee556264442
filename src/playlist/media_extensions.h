// The file extensions the player treats as audio, video and playlists.
#pragma once

#include <string>
#include <string_view>

namespace corvellum {

// The lower-cased text after the last "." of the file name, dot included (".mp3"); empty when
// the name has no dot.
std::string LowerExtension(std::string_view path);

// One of the 18 audio extensions folder scans and pastes take.
bool IsSupportedAudioExtension(std::string_view path);
// One of the 17 video extensions a pasted file list may add.
bool IsPastableVideoExtension(std::string_view path);

}  // namespace corvellum
