/*
 * Builds percent-encoded file URIs from local paths and joins them into a text/uri-list.
 */
#include "playlist/file_uri.h"

namespace corvellum {

namespace {

bool IsUnreserved(unsigned char c) {
    // '/' counts as unreserved here so that path separators stay literal.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string FileUriFromPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            uri += ch;
        } else {
            // Each byte is encoded on its own in uppercase hex, so a space becomes %20 and a
            // two-byte UTF-8 character becomes two %XX triplets.
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

// An empty list of paths gives an empty string; every URI, the last included, ends in CR LF.
std::string UriListFromPaths(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        list += FileUriFromPath(path);
        list += "\r\n";
    }
    return list;
}

}  // namespace corvellum
