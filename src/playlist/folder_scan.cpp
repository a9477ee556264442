#include "playlist/folder_scan.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wchar.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwctype>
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

// A run of a name: a number (its digits without leading zeros) or text (its collation key,
// case folded).
struct NameRun {
    bool number = false;
    std::wstring key;  // digits, or the collation key of the folded text
};

// The user's collation (LC_COLLATE from the environment, as file managers use it) and a UTF-8
// character table for case folding, whatever the program's own locale.
struct SortLocales {
    locale_t collate = nullptr;
    locale_t ctype = nullptr;
    SortLocales() {
        ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        collate = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", nullptr);
        if (!collate) collate = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C.UTF-8", nullptr);
    }
};

const SortLocales& Locales() {
    static const SortLocales locales;
    return locales;
}

std::wstring WideOf(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    std::wstring wide;
    wide.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

std::wstring TextKey(std::wstring text) {
    const SortLocales& locales = Locales();
    if (locales.ctype) {
        for (wchar_t& c : text) c = static_cast<wchar_t>(towlower_l(c, locales.ctype));
    }
    if (!locales.collate) return text;
    const std::size_t size = wcsxfrm_l(nullptr, text.c_str(), 0, locales.collate);
    std::wstring key(size + 1, L'\0');
    wcsxfrm_l(key.data(), text.c_str(), key.size(), locales.collate);
    key.resize(size);
    return key;
}

// Each folder name of the path, then the file name, as runs.
std::vector<std::vector<NameRun>> NaturalKey(std::string_view path) {
    std::vector<std::vector<NameRun>> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::wstring name = WideOf(path.substr(start, end - start));
        std::vector<NameRun> runs;
        std::size_t i = 0;
        while (i < name.size()) {
            const bool digit = name[i] >= L'0' && name[i] <= L'9';
            std::size_t j = i;
            while (j < name.size() && (name[j] >= L'0' && name[j] <= L'9') == digit) ++j;
            std::wstring piece = name.substr(i, j - i);
            if (digit) {
                const std::size_t first = piece.find_first_not_of(L'0');
                piece = first == std::wstring::npos ? L"0" : piece.substr(first);
                runs.push_back({true, std::move(piece)});
            } else {
                runs.push_back({false, TextKey(std::move(piece))});
            }
            i = j;
        }
        parts.push_back(std::move(runs));
        start = end + 1;
    }
    return parts;
}

// Numbers by value and before text; text by the collation keys.
int CompareRuns(const std::vector<NameRun>& a, const std::vector<NameRun>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const NameRun& x = a[i];
        const NameRun& y = b[i];
        if (x.number != y.number) return x.number ? -1 : 1;
        if (x.number && x.key.size() != y.key.size()) return x.key.size() < y.key.size() ? -1 : 1;
        if (const int c = x.key.compare(y.key); c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

int CompareNatural(const std::vector<std::vector<NameRun>>& a,
                   const std::vector<std::vector<NameRun>>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (const int c = CompareRuns(a[i], b[i]); c != 0) return c;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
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
    // Building each path's key once is far cheaper than reading both sides in every comparison.
    struct Keyed {
        std::vector<std::vector<NameRun>> natural;
        std::u16string units;
        std::string path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (std::string& p : paths) {
        keyed.push_back({NaturalKey(p), Utf8ToUtf16(p), std::move(p)});
    }
    // Names equal to the eye (differing in case alone, or in leading zeros) keep one order: the
    // code units, then the bytes of names whose invalid UTF-8 converts to the same text.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = CompareNatural(a.natural, b.natural); c != 0) return c < 0;
        if (const int c = a.units.compare(b.units); c != 0) return c < 0;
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
