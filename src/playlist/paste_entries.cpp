#include "playlist/paste_entries.h"

#include <sys/stat.h>

#include "common/utf.h"
#include "playlist/folder_scan.h"
#include "playlist/media_extensions.h"

namespace corvellum {
namespace {

// The longest path a pasted file list may hold, in UTF-16 code units.
constexpr std::size_t kMaxPastedPathUnits = 32767;

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls take(line) for every line between runs of CR and LF characters.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    // Runs of CR and LF are skipped as one break, so blank lines never reach take. Example:
    // "a\r\n\r\nb" gives "a" and "b".
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) take(text.substr(pos, end - pos));
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos) break;
    }
}

enum class PathKind { kNone, kFolder, kFile };

PathKind KindOfPath(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link counts as what it points to; missing paths, devices
    // and FIFOs give kNone and are skipped.
    if (stat(path.c_str(), &st) != 0) return PathKind::kNone;
    if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
    if (S_ISREG(st.st_mode)) return PathKind::kFile;
    return PathKind::kNone;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsPastedUrl(std::string_view line) {
    return line.starts_with("http://") || line.starts_with("https://") ||
           line.starts_with("mms://") || line.starts_with("rtsp://");
}

}  // namespace

std::string LocalPathFromFileUri(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file://")) return {};
    uri.remove_prefix(7);
    if (StartsWithNoCase(uri, "localhost/")) uri.remove_prefix(9);
    if (uri.empty() || uri.front() != '/') return {};  // another host's file
    std::string path;
    path.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        int hi = 0;
        int lo = 0;
        // A "%" is decoded only when two hex digits follow it; otherwise it is kept as it stands.
        // Example: "/a%20b" gives "/a b", while "/a%2" stays "/a%2".
        if (uri[i] == '%' && i + 2 < uri.size() && (hi = HexValue(uri[i + 1])) >= 0 &&
            (lo = HexValue(uri[i + 2])) >= 0) {
            char c = static_cast<char>(hi * 16 + lo);
            // A decoded NUL would cut the path short when passed to stat as a C string, so the
            // whole URI is refused.
            if (c == '\0') return {};
            path.push_back(c);
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    return path;
}

std::vector<std::string> PasteEntriesFromUriList(std::string_view uriList,
                                                 const ScanControl& control) {
    std::vector<std::string> out;
    ForEachLine(uriList, [&](std::string_view line) {
        if (control.cancelled()) return;
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#') return;
        std::string path = LocalPathFromFileUri(line);
        std::size_t units = Utf16Length(path);
        // A URI that is not a local file comes back empty and so counts 0 units here.
        if (units == 0 || units > kMaxPastedPathUnits) return;
        switch (KindOfPath(path)) {
            case PathKind::kFolder:
                ScanFolderSorted(path, out, control);
                break;
            case PathKind::kFile:
                // The file list also takes video files; the text path below takes only audio
                // files.
                if (IsSupportedAudioExtension(path) || IsPastableVideoExtension(path)) {
                    out.push_back(std::move(path));
                }
                break;
            case PathKind::kNone:
                break;
        }
    });
    return out;
}

std::vector<std::string> PasteEntriesFromText(std::string_view text, const ScanControl& control) {
    std::vector<std::string> out;
    ForEachLine(text, [&](std::string_view line) {
        if (control.cancelled()) return;
        line = TrimBlanks(line);
        if (line.empty()) return;
        // Only these four schemes, in lower case, are taken, and they are added without any check.
        if (IsPastedUrl(line)) {
            out.emplace_back(line);
            return;
        }
        std::string path(line);
        // An embedded NUL would make stat see a shorter path than the line.
        if (path.find('\0') != std::string::npos) return;
        switch (KindOfPath(path)) {
            case PathKind::kFolder:
                ScanFolderSorted(path, out, control);
                break;
            case PathKind::kFile:
                if (IsSupportedAudioExtension(path)) out.push_back(std::move(path));
                break;
            case PathKind::kNone:
                break;
        }
    });
    return out;
}

bool PasteTextNeedsDisk(std::string_view text) {
    bool needsDisk = false;
    ForEachLine(text, [&](std::string_view line) {
        line = TrimBlanks(line);
        if (!line.empty() && !IsPastedUrl(line)) needsDisk = true;
    });
    return needsDisk;
}

std::vector<std::string> PasteEntries(std::string_view uriList, std::string_view text,
                                      const ScanControl& control) {
    std::vector<std::string> out = PasteEntriesFromUriList(uriList, control);
    // The text is also used when the list held only skipped lines or the paste was cancelled
    // during the list.
    if (out.empty()) out = PasteEntriesFromText(text, control);
    return out;
}

}  // namespace corvellum
