/*
 * Reads PLS playlists: the bytes are parsed as an INI document, the numbered File keys of section
 * "playlist" are collected and decoded, and LoadPls then resolves each one against the playlist's
 * folder prefix, checking for cancellation between entries.
 */
#include "playlist/pls_file.h"

#include "playlist/playlist_entry.h"
#include "playlist/regular_file.h"
#include "settings/ini_document.h"

namespace corvellum {

std::vector<std::string> ReadPlsEntries(std::string_view bytes) {
    std::vector<std::string> entries;
    const IniDocument ini = IniDocument::Parse(bytes);
    for (int n = 1; n <= kMaxPlsEntries; ++n) {
        const std::string* value = ini.find("playlist", "File" + std::to_string(n));
        // Numbering must run without a gap: if File3 is missing, the list ends there even when
        // File4 exists.
        if (!value || value->empty()) break;
        // Too long for a path, or holding a NUL: not an entry, but the list goes on.
        if (value->size() > kMaxPlaylistLineBytes) continue;
        if (value->find('\0') != std::string::npos) continue;
        entries.push_back(DecodePlaylistText(*value));
    }
    return entries;
}

std::vector<std::string> LoadPls(const std::string& path, const ScanControl& control) {
    std::vector<std::string> entries;
    std::string bytes;
    if (!ReadRegularFile(path, bytes)) return entries;
    std::vector<std::string> raw = ReadPlsEntries(bytes);
    bytes.clear();
    // The file's bytes are released before resolving starts, so only the entry strings stay in
    // memory while it runs.
    bytes.shrink_to_fit();
    const std::string prefix = PlaylistFolderPrefix(path);
    for (std::string& entry : raw) {
        if (control.cancelled()) break;
        ResolvePlaylistEntry(std::move(entry), prefix, entries, control);
    }
    return entries;
}

}  // namespace corvellum
