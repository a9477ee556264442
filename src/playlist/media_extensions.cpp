/*
 * Matches a path's extension, taken from the file name alone and lower-cased in ASCII, against
 * fixed lists of audio and video extensions. Both checks share one lookup that rejects any
 * extension outside the listed lengths before lower-casing it.
 */
#include "playlist/media_extensions.h"

#include <algorithm>
#include <array>

namespace corvellum {
namespace {

constexpr std::array<std::string_view, 18> kAudioExtensions = {
    ".mp3",  ".wav",  ".ogg", ".oga", ".flac", ".m4a",  ".m4b", ".wma", ".aac",
    ".opus", ".aiff", ".ape", ".wv",  ".mid",  ".midi", ".dff", ".dsf", ".mka"};

constexpr std::array<std::string_view, 17> kVideoExtensions = {
    ".mp4", ".mkv", ".avi", ".mov", ".webm", ".wmv", ".flv",  ".ts",  ".m2ts",
    ".vob", ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};

// Only the file name counts: a dot in a folder name is no extension.
std::string_view ExtensionOf(std::string_view path) {
    // Example: "/music.d/track" gives the name "track", which has no dot, so the extension is
    // empty.
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

template <std::size_t N>
bool InList(const std::array<std::string_view, N>& list, std::string_view path) {
    std::string_view ext = ExtensionOf(path);
    // Lengths count the dot: ".wv" is 3 and ".flac" is 5, so an empty extension or one such as
    // ".jpeg2" is rejected here without building a string.
    if (ext.size() < 3 || ext.size() > 5) return false;  // no listed extension is shorter or longer
    std::string lower = LowerExtension(ext);
    return std::find(list.begin(), list.end(), lower) != list.end();
}

}  // namespace

std::string LowerExtension(std::string_view path) {
    std::string ext(ExtensionOf(path));
    for (char& c : ext) {
        // Only ASCII A to Z change; other bytes, such as parts of UTF-8 characters, are kept, so
        // ".MP3" becomes ".mp3" but a non-ASCII extension never matches a list.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return ext;
}

bool IsSupportedAudioExtension(std::string_view path) {
    return InList(kAudioExtensions, path);
}

bool IsPastableVideoExtension(std::string_view path) {
    return InList(kVideoExtensions, path);
}

}  // namespace corvellum
