/*
 * Maps the remembered playlist to the State and Playlist sections and back. ReadPlaylistState and
 * WritePlaylistState work on an IniDocument in memory; RestorePlaylistState and SavePlaylistState
 * wrap them with loading the file and UpdateIniFile. Playlist holds Track<n> keys, and State holds
 * TrackCount, CurrentTrack, LastFile and LastPosition.
 */
#include "settings/playlist_state.h"

#include "settings/ini_file.h"
#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kState = "State";
constexpr const char* kPlaylist = "Playlist";
constexpr std::size_t kEntryBuffer = 2048;

}  // namespace

RememberedPlaylist ReadPlaylistState(const IniDocument& doc) {
    RememberedPlaylist out;
    std::int32_t count = ReadProfileInt(doc, kState, "TrackCount", 0);
    std::int32_t current = ReadProfileInt(doc, kState, "CurrentTrack", 0);
    // Only Track<n> keys with n below TrackCount come back, in order of n; empty values are
    // dropped, so the entries close up around gaps.
    for (const auto& [index, value] : NumberedEntries(doc, kPlaylist, "Track", count)) {
        std::string entry = CutProfileString(value, kEntryBuffer);
        if (!entry.empty()) out.entries.push_back(std::move(entry));
    }
    if (!out.entries.empty()) {
        // With two entries, a stored CurrentTrack of 5 or -1 restores the first track.
        out.currentIndex =
            (current < 0 || current >= static_cast<std::int32_t>(out.entries.size())) ? 0 : current;
    } else {
        std::string last = ReadProfileString(doc, kState, "LastFile", "", kEntryBuffer);
        // Nothing to restore: currentIndex stays -1 and lastPosition 0, because LastPosition is
        // read only below.
        if (last.empty()) return out;
        out.entries.push_back(std::move(last));
        out.currentIndex = 0;
    }
    out.lastPosition = ReadProfileFloat(doc, kState, "LastPosition", "0");
    return out;
}

void WritePlaylistState(IniDocument& doc, bool rememberState,
                        const std::vector<std::string>& entries, int currentIndex,
                        double positionSeconds) {
    // Emptying Playlist first removes Track keys left over from a longer earlier list.
    doc.replaceSection(kPlaylist, {});
    if (!rememberState) {
        WriteProfileString(doc, kState, "LastFile", "");
        WriteProfileString(doc, kState, "LastPosition", "0");
        WriteProfileString(doc, kState, "TrackCount", "0");
        WriteProfileString(doc, kState, "CurrentTrack", "0");
        return;
    }
    WriteProfileInt(doc, kState, "TrackCount", static_cast<std::int64_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        WriteProfileString(doc, kPlaylist, "Track" + std::to_string(i), entries[i]);
    }
    // CurrentTrack is written as given, even -1; only LastFile and LastPosition depend on it lying
    // inside entries.
    WriteProfileInt(doc, kState, "CurrentTrack", currentIndex);
    if (currentIndex >= 0 && static_cast<std::size_t>(currentIndex) < entries.size()) {
        WriteProfileString(doc, kState, "LastFile", entries[currentIndex]);
        // Two decimals: 83.5 seconds is stored as "83.50".
        WriteProfileFloat(doc, kState, "LastPosition", positionSeconds, 2);
    } else {
        WriteProfileString(doc, kState, "LastFile", "");
        WriteProfileString(doc, kState, "LastPosition", "0");
    }
}

RememberedPlaylist RestorePlaylistState(const std::filesystem::path& file) {
    return ReadPlaylistState(LoadIniFile(file));
}

bool SavePlaylistState(const std::filesystem::path& file, bool rememberState,
                       const std::vector<std::string>& entries, int currentIndex,
                       double positionSeconds) {
    return UpdateIniFile(file, [&](IniDocument& doc) {
        WritePlaylistState(doc, rememberState, entries, currentIndex, positionSeconds);
    });
}

}  // namespace corvellum
