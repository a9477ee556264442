// Favorites outside the database: reading playlist files to import, writing the M3U export, the
// moves of the list with their spoken texts, and the checks before a station is stored.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database_radio.h"

namespace corvellum {

// Longest texts a favorite keeps, in UTF-16 units (the edit fields' limits).
inline constexpr std::size_t kStationNameMaxUnits = 511;
inline constexpr std::size_t kStationUrlMaxUnits = 4095;

struct ImportedStation {
    std::string name;
    std::string url;

    bool operator==(const ImportedStation&) const = default;
};

// The http(s) stations of a playlist file: ".pls" (by the extension, without case) is read as a
// PLS file, anything else as M3U lines. Legacy 8-bit text is read as Windows-1252; over-long
// lines are skipped whole. A file that cannot be read gives none.
std::vector<ImportedStation> ReadStationsToImport(const std::filesystem::path& file);
// The same readers over bytes already in memory.
std::vector<ImportedStation> ReadPlsStations(std::string_view bytes);
std::vector<ImportedStation> ReadM3uStations(std::string_view bytes);

// Stores the stations as favorites in one transaction, so that an interruption leaves none of
// them half-stored; the number stored (0 when the transaction could not be committed).
int ImportStations(Database& db, const std::vector<ImportedStation>& stations);

// The export file: UTF-8 BOM, "#EXTM3U", then "#EXTINF:-1,name" and the url per favorite, CRLF
// line ends. Line breaks in a name or url become spaces, so nothing can add a line of its own.
std::string BuildFavoritesM3u(const std::vector<RadioFavorite>& favorites);
// Writes BuildFavoritesM3u atomically; false when the file could not be written.
bool ExportFavorites(const std::filesystem::path& file,
                     const std::vector<RadioFavorite>& favorites);

struct RadioMove {
    bool moved = false;
    int index = -1;            // where the moved favorite now is
    std::string announcement;  // "X moved below Y" / "X moved to top", translated
};
// Moves favorites[index] one place up (delta -1) or down (+1), stores the order and reloads
// `favorites` from the database. Nothing happens at either end of the list.
RadioMove MoveRadioFavorite(Database& db, std::vector<RadioFavorite>& favorites, int index,
                            int delta);
// The text for a favorite now at `index` of the reloaded list.
std::string MovedFavoriteText(const std::vector<RadioFavorite>& favorites, int index);

enum class StationInputProblem { kNone, kEmptyName, kEmptyUrl, kNameTooLong, kUrlTooLong };
// Trims spaces and tabs from both texts in place, then checks them; a text over its limit is
// refused, never cut.
StationInputProblem CheckStationInput(std::string& name, std::string& url);
// The message for a problem (English key, to translate); null for kNone.
const char* StationInputMessage(StationInputProblem problem);

// Begins with "http://", "https://" or "ftp://", without case.
bool IsStreamAddress(std::string_view item);

enum class PlayingStreamCheck { kAddable, kNoStream, kNotAStream, kAlreadyFavorite };
// Whether the playing item (none when the queue has no current entry) may be added.
PlayingStreamCheck CheckPlayingStream(const std::optional<std::string>& item,
                                      const std::vector<RadioFavorite>& favorites);
// "No stream playing", "Not a stream", "Stream already in favorites"; null for kAddable.
const char* PlayingStreamRefusal(PlayingStreamCheck check);

}  // namespace corvellum
