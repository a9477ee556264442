#include "playlist/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/utf.h"
#include "playlist/media_extensions.h"

namespace corvellum {
namespace {

enum class EntryKind { kFolder, kFile, kOther };

// d_type spares a stat per entry; some file systems leave it unknown.
EntryKind KindOf(const std::string& full, const dirent* ent, bool followLinks) {
    unsigned char type = ent->d_type;
    if (type == DT_UNKNOWN || (type == DT_LNK && followLinks)) {
        struct stat st {};
        int rc = followLinks ? stat(full.c_str(), &st) : lstat(full.c_str(), &st);
        if (rc != 0) return EntryKind::kOther;
        if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
        if (S_ISREG(st.st_mode)) return EntryKind::kFile;
        return EntryKind::kOther;
    }
    if (type == DT_DIR) return EntryKind::kFolder;
    if (type == DT_REG) return EntryKind::kFile;
    return EntryKind::kOther;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// prefix is the folder with a trailing "/"; it is extended in place for sub-folders.
void ScanAt(std::string& prefix, int depth, std::vector<std::string>& out,
            const ScanControl& control) {
    if (depth > kMaxScanDepth || control.cancelled()) return;
    DIR* dir = opendir(prefix.c_str());
    if (!dir) return;
    const std::size_t base = prefix.size();
    while (const dirent* ent = readdir(dir)) {
        if (control.cancelled()) break;
        if (IsDotOrDotDot(ent->d_name)) continue;
        prefix.append(ent->d_name);
        switch (KindOf(prefix, ent, false)) {
            case EntryKind::kFolder:
                prefix.push_back('/');
                ScanAt(prefix, depth + 1, out, control);
                break;
            case EntryKind::kFile:
                if (IsSupportedAudioExtension(ent->d_name)) {
                    out.push_back(prefix);
                    control.countFile();
                }
                break;
            case EntryKind::kOther:
                break;
        }
        prefix.resize(base);
    }
    closedir(dir);
}

}  // namespace

void ScanFolder(const std::string& folder, std::vector<std::string>& out,
                const ScanControl& control) {
    if (folder.empty()) return;
    std::string prefix = folder;
    if (prefix.back() != '/') prefix.push_back('/');
    ScanAt(prefix, 0, out, control);
}

void SortScannedPaths(std::vector<std::string>& paths) {
    // Converting each path once is far cheaper than decoding both sides in every comparison.
    struct Keyed {
        std::u16string key;
        std::string path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (std::string& p : paths) keyed.push_back({Utf8ToUtf16(p), std::move(p)});
    // Bytes break ties between names whose invalid UTF-8 converts to the same text.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.path < b.path;
    });
    for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(keyed[i].path);
}

void ScanFolderSorted(const std::string& folder, std::vector<std::string>& out,
                      const ScanControl& control) {
    std::vector<std::string> found;
    ScanFolder(folder, found, control);
    SortScannedPaths(found);
    out.insert(out.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
}

FolderExpansion ExpandToFolder(const std::string& path, const ScanControl& control) {
    FolderExpansion result;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        result.entries.push_back(path);
        return result;
    }
    std::string prefix = path.substr(0, slash + 1);
    DIR* dir = opendir(prefix.c_str());
    if (!dir) {
        result.entries.push_back(path);
        return result;
    }
    while (const dirent* ent = readdir(dir)) {
        if (control.cancelled()) break;
        if (IsDotOrDotDot(ent->d_name) || !IsSupportedAudioExtension(ent->d_name)) continue;
        std::string full = prefix + ent->d_name;
        if (KindOf(full, ent, true) != EntryKind::kFile) continue;
        result.entries.push_back(std::move(full));
        control.countFile();
    }
    closedir(dir);
    // A chosen file the folder rule leaves out (a video) must still play rather than nothing.
    if (result.entries.empty()) result.entries.push_back(path);
    SortScannedPaths(result.entries);
    // File names differ by case alone on Linux, so only the exact name is the file itself.
    const auto self = std::find(result.entries.begin(), result.entries.end(), path);
    result.startIndex =
        self == result.entries.end() ? 0 : static_cast<int>(self - result.entries.begin());
    return result;
}

}  // namespace corvellum
