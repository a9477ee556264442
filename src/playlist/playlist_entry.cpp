/*
 * Classifies and resolves single playlist lines: URLs are recognised by the shape of their scheme,
 * absolute paths by a leading "/" or a colon as the second byte, and relative paths are joined to
 * the playlist's folder. An entry naming an existing folder becomes the files of the sorted
 * recursive scan. Text that is not valid UTF-8 is read as Windows-1252.
 */
#include "playlist/playlist_entry.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/utf.h"
#include "playlist/folder_scan.h"

namespace corvellum {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsAbsoluteEntry(std::string_view entry) {
    // Any entry of three bytes or more whose second byte is ":" counts as absolute, so "C:\a.mp3"
    // is kept with its backslashes.
    return (!entry.empty() && entry[0] == '/') || (entry.size() >= 3 && entry[1] == ':');
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsUrlEntry(std::string_view entry) {
    std::size_t sep = entry.find("://");
    if (sep == std::string_view::npos || sep < 2 || !IsAsciiLetter(entry[0])) return false;
    return std::all_of(entry.begin(), entry.begin() + sep, IsSchemeChar);
}

std::string DecodePlaylistText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string PlaylistFolderPrefix(std::string_view playlistPath) {
    std::size_t slash = playlistPath.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    return std::string(playlistPath.substr(0, slash + 1));
}

void ResolvePlaylistEntry(std::string entry, std::string_view folderPrefix,
                          std::vector<std::string>& out, const ScanControl& control) {
    if (IsUrlEntry(entry)) {
        out.push_back(std::move(entry));
        return;
    }
    if (!IsAbsoluteEntry(entry)) {
        // Only relative entries have "\" turned into "/". Example: prefix "/home/u/" and
        // "sub\a.mp3" give "/home/u/sub/a.mp3"; with an empty prefix the entry stays relative.
        std::replace(entry.begin(), entry.end(), '\\', '/');
        entry.insert(0, folderPrefix);
    }
    // stat follows symbolic links, so a link to a folder is scanned as a folder.
    if (IsFolder(entry)) {
        ScanFolderSorted(entry, out, control);
        return;
    }
    out.push_back(std::move(entry));
}

}  // namespace corvellum
