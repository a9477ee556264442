/*
 * Sorts paths and links for the openers by prefix and by extension. Prefix checks ignore case and
 * pick out URLs, while the lower-cased extension of the file name (the text after the last slash
 * or backslash) is matched against fixed lists for MIDI and video. YouTube links are known by
 * fixed substrings or by a watch path under a configured web host.
 */
#include "playback/media_paths.h"

#include <array>

namespace corvellum {

namespace {

// Only ASCII A to Z is folded; every other byte, UTF-8 bytes included, passes through unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

// The lower-cased text from the last "." on, or empty when the file name has none.
std::string LowerExtension(std::string_view path) {
    // The extension comes from the file name alone, so a dot in a folder name is ignored:
    // "C:\my.dir\song" gives empty.
    const std::string name = MediaFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    // The dot is kept, so "Song.MID" gives ".mid", the form the lists hold.
    std::string ext = name.substr(dot);
    for (char& c : ext) c = Lower(c);
    return ext;
}

template <std::size_t N>
bool ExtensionIn(std::string_view path, const std::array<std::string_view, N>& list) {
    const std::string ext = LowerExtension(path);
    for (std::string_view item : list) {
        if (ext == item) return true;
    }
    return false;
}

constexpr std::array<std::string_view, 4> kMidiExtensions{".mid", ".midi", ".kar", ".rmi"};
constexpr std::array<std::string_view, 15> kVideoExtensions{
    ".mkv", ".avi", ".mov", ".webm", ".flv", ".ts",   ".m2ts", ".vob",
    ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};

}  // namespace

bool IsUrlPath(std::string_view path) {
    return IsHttpUrl(path) || StartsWithNoCase(path, "ftp://");
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsMidiPath(std::string_view path) {
    return ExtensionIn(path, kMidiExtensions);
}

bool IsVideoPath(std::string_view path) {
    return ExtensionIn(path, kVideoExtensions);
}

bool IsYouTubeLink(std::string_view url, std::string_view webBase) {
    // These match anywhere in the URL, with case.
    for (std::string_view pattern : {"youtube.com/watch", "youtu.be/", "youtube.com/playlist"}) {
        if (url.find(pattern) != std::string_view::npos) return true;
    }
    while (!webBase.empty() && webBase.back() == '/') webBase.remove_suffix(1);
    if (webBase.empty() || !StartsWithNoCase(url, webBase)) return false;
    const std::string_view rest = url.substr(webBase.size());
    // An rfind at 0 is a starts-with test: the rest must begin with "/watch?".
    return rest.rfind("/watch?", 0) == 0;
}

std::string MediaFileName(std::string_view path) {
    // A path with no separator is its own name; one ending in a separator gives empty.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace corvellum
