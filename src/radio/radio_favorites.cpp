#include "radio/radio_favorites.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/utf.h"
#include "i18n/translate.h"
#include "radio/radio_text.h"
#include "settings/atomic_file.h"
#include "settings/ini_document.h"

namespace corvellum {
namespace {

// More than any playlist of stations; a larger file is not read at all.
constexpr std::uintmax_t kImportMaxBytes = std::uintmax_t{16} << 20;
constexpr std::size_t kLineMaxBytes = 4095;
constexpr int kPlsMaxEntries = 1000;

std::string DecodeText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

bool IsWebUrl(std::string_view text) {
    return RadioStartsWithNoCase(text, "http://") || RadioStartsWithNoCase(text, "https://");
}

// Control characters (a line break most of all) in a name or url become spaces.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

std::string_view SkipBom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

// A "Unicode" save of a Windows editor is UTF-16 with its byte order mark: read as UTF-8 from
// here on. Anything else is left as it is.
std::string FromUtf16WithBom(std::string bytes) {
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) return bytes;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
    }
    return Utf16ToUtf8(units);
}

// The title after the first comma that is outside double quotes: attributes such as
// group-title="News, World" come before it.
std::size_t ExtinfTitleComma(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 8; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ',' && !quoted) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<ImportedStation> ReadPlsStations(std::string_view bytes) {
    std::vector<ImportedStation> stations;
    const IniDocument document = IniDocument::Parse(bytes);
    for (int n = 1; n <= kPlsMaxEntries; ++n) {
        const std::string* file = document.find("playlist", "File" + std::to_string(n));
        // Numbering with gaps (File1, File3...) is common in hand-edited lists.
        if (!file || file->empty()) continue;
        std::string url = DecodeText(*file);
        if (!IsWebUrl(url) || Utf16Length(url) > kStationUrlMaxUnits) continue;
        std::string name;
        if (const std::string* title = document.find("playlist", "Title" + std::to_string(n))) {
            name = TruncateUtf16(OneLine(DecodeText(*title)), kStationNameMaxUnits);
        }
        if (std::string_view(RadioTrim(name)).empty()) name = url;
        stations.push_back({std::move(name), OneLine(url)});
    }
    return stations;
}

std::vector<ImportedStation> ReadM3uStations(std::string_view bytes) {
    std::vector<ImportedStation> stations;
    bytes = SkipBom(bytes);
    std::string pendingTitle;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(pos, end - pos);
        pos = end + 1;
        // An over-long line is dropped whole: split, its tail would be read as a line of its own.
        if (raw.size() > kLineMaxBytes) continue;
        while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r' ||
                                raw.back() == '\n')) {
            raw.remove_suffix(1);
        }
        if (raw.empty()) continue;
        const std::string line = DecodeText(raw);
        if (RadioStartsWithNoCase(line, "#EXTINF:")) {
            const std::size_t comma = ExtinfTitleComma(line);
            if (comma != std::string::npos) {
                std::string_view title = std::string_view(line).substr(comma + 1);
                while (!title.empty() && (title.front() == ' ' || title.front() == '\t')) {
                    title.remove_prefix(1);
                }
                pendingTitle = TruncateUtf16(OneLine(title), kStationNameMaxUnits);
            }
        } else if (line.starts_with("#")) {
            continue;
        } else if (IsWebUrl(line)) {
            std::string url = OneLine(line);
            std::string name = pendingTitle.empty() ? url : pendingTitle;
            stations.push_back({std::move(name), std::move(url)});
            pendingTitle.clear();
        } else {
            pendingTitle.clear();
        }
    }
    return stations;
}

std::vector<ImportedStation> ReadStationsToImport(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kImportMaxBytes) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string bytes = FromUtf16WithBom(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string extension =
        dot == std::string::npos ? std::string() : RadioLower(name.substr(dot));
    return extension == ".pls" ? ReadPlsStations(bytes) : ReadM3uStations(bytes);
}

int ImportStations(Database& db, const std::vector<ImportedStation>& stations) {
    if (stations.empty() || !db.isOpen()) return 0;
    sqlite3* handle = db.handle();
    const bool inTransaction =
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    int count = 0;
    for (const ImportedStation& station : stations) {
        if (AddRadioFavorite(db, station.name, station.url) > 0) ++count;
    }
    if (inTransaction && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    return count;
}

std::string BuildFavoritesM3u(const std::vector<RadioFavorite>& favorites) {
    std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const RadioFavorite& favorite : favorites) {
        text += "#EXTINF:-1," + OneLine(favorite.name) + "\r\n";
        text += OneLine(favorite.url) + "\r\n";
    }
    return text;
}

bool ExportFavorites(const std::filesystem::path& file,
                     const std::vector<RadioFavorite>& favorites) {
    return WriteFileAtomically(file, BuildFavoritesM3u(favorites));
}

std::string MovedFavoriteText(const std::vector<RadioFavorite>& favorites, int index) {
    if (index < 0 || index >= static_cast<int>(favorites.size())) return {};
    const std::string& name = favorites[static_cast<std::size_t>(index)].name;
    if (index == 0) return name + Translate(" moved to top");
    return name + Translate(" moved below ") + favorites[static_cast<std::size_t>(index) - 1].name;
}

RadioMove MoveRadioFavorite(Database& db, std::vector<RadioFavorite>& favorites, int index,
                            int delta) {
    RadioMove move;
    const int count = static_cast<int>(favorites.size());
    const int target = index + delta;
    if (index < 0 || index >= count || target < 0 || target >= count || delta == 0) return move;
    std::vector<RadioFavorite> reordered = favorites;
    std::swap(reordered[static_cast<std::size_t>(index)],
              reordered[static_cast<std::size_t>(target)]);
    if (!SaveRadioOrder(db, reordered)) return move;
    favorites = ListRadioFavorites(db);
    move.moved = true;
    move.index = std::min(target, static_cast<int>(favorites.size()) - 1);
    move.announcement = MovedFavoriteText(favorites, move.index);
    return move;
}

StationInputProblem CheckStationInput(std::string& name, std::string& url) {
    name = std::string(RadioTrim(name));
    url = std::string(RadioTrim(url));
    if (name.empty()) return StationInputProblem::kEmptyName;
    if (url.empty()) return StationInputProblem::kEmptyUrl;
    if (Utf16Length(name) > kStationNameMaxUnits) return StationInputProblem::kNameTooLong;
    if (Utf16Length(url) > kStationUrlMaxUnits) return StationInputProblem::kUrlTooLong;
    return StationInputProblem::kNone;
}

const char* StationInputMessage(StationInputProblem problem) {
    switch (problem) {
        case StationInputProblem::kEmptyName:
            return "Please enter a station name.";
        case StationInputProblem::kEmptyUrl:
            return "Please enter a stream URL.";
        case StationInputProblem::kNameTooLong:
            return "The station name is too long.";
        case StationInputProblem::kUrlTooLong:
            return "The stream URL is too long.";
        case StationInputProblem::kNone:
            break;
    }
    return nullptr;
}

bool IsStreamAddress(std::string_view item) {
    return RadioStartsWithNoCase(item, "http://") || RadioStartsWithNoCase(item, "https://") ||
           RadioStartsWithNoCase(item, "ftp://");
}

PlayingStreamCheck CheckPlayingStream(const std::optional<std::string>& item,
                                      const std::vector<RadioFavorite>& favorites) {
    if (!item || item->empty()) return PlayingStreamCheck::kNoStream;
    if (!IsStreamAddress(*item)) return PlayingStreamCheck::kNotAStream;
    const bool known = std::any_of(favorites.begin(), favorites.end(), [&](const RadioFavorite& f) {
        return RadioEqualsNoCase(f.url, *item);
    });
    return known ? PlayingStreamCheck::kAlreadyFavorite : PlayingStreamCheck::kAddable;
}

const char* PlayingStreamRefusal(PlayingStreamCheck check) {
    switch (check) {
        case PlayingStreamCheck::kNoStream:
            return "No stream playing";
        case PlayingStreamCheck::kNotAStream:
            return "Not a stream";
        case PlayingStreamCheck::kAlreadyFavorite:
            return "Stream already in favorites";
        case PlayingStreamCheck::kAddable:
            break;
    }
    return nullptr;
}

}  // namespace corvellum
