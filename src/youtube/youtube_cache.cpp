/*
 * Keeps streamed YouTube audio in a cache folder as "yt-<id><ext>". A "yt-<id>.v2" marker records
 * that the cached file is current, and a newer download waits as "yt-<id>.refresh<ext>" until
 * FinalizeCacheRefresh puts it in place of the old one and writes the marker. ListCache feeds the
 * size, clear and trim operations, where trimming deletes the oldest files first but spares
 * unfinished downloads and one named file. The rest names user downloads: escaping for yt-dlp's
 * output template and choosing a name that does not collide.
 */
#include "youtube/youtube_cache.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/xdg.h"
#include "youtube/youtube_search.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// Searched in this order, so when several exist the first extension wins, ".m4a" before ".mp4".
constexpr std::array<std::string_view, 6> kAudioExtensions = {".m4a", ".mp4",  ".aac",
                                                              ".mp3", ".webm", ".opus"};
constexpr std::array<std::string_view, 4> kRefreshExtensions = {".m4a", ".mp4", ".aac", ".mp3"};
// Room for the longest extension in a 255-byte file name.
constexpr std::size_t kMaxNameBytes = 240;

bool Exists(const fs::path& file) {
    std::error_code ec;
    // An error reading the file counts as absent.
    return fs::exists(file, ec);
}

fs::path Created(const fs::path& folder) {
    std::error_code ec;
    // Creation errors are ignored; the path is returned either way.
    fs::create_directories(folder, ec);
    return folder;
}

fs::path MarkerPath(const fs::path& folder, std::string_view id) {
    return folder / ("yt-" + std::string(id) + ".v2");
}

struct CacheEntry {
    fs::path path;
    fs::file_time_type written;
    std::uint64_t size = 0;
};

// Regular "yt-" files only; directories and links to elsewhere are not ours to count or delete.
std::vector<CacheEntry> ListCache(const fs::path& folder) {
    std::vector<CacheEntry> entries;
    std::error_code ec;
    // An error at any step ends the listing with what was gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("yt-", 0) != 0) continue;
        std::error_code statError;
        // is_regular_file follows links, so links are checked on their own as well. Marker and
        // refresh files begin with "yt-" too, and are counted here.
        if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
        CacheEntry entry;
        entry.path = it->path();
        entry.size = it->file_size(statError);
        // A file whose size cannot be read is left out of every count.
        if (statError) continue;
        entry.written = it->last_write_time(statError);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool InProgress(const fs::path& file) {
    const std::string name = file.filename().string();
    // For example, "yt-abc.m4a.part" is still being written.
    for (const std::string_view suffix : {".part", ".ytdl"}) {
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

fs::path YouTubeCacheFolder() {
    return Created(XdgCacheHome() / "Corvellum" / "YouTubeCache");
}

fs::path YouTubeDownloadFolder() {
    return Created(DownloadsFolder() / "Corvellum" / "YouTube");
}

fs::path FindCachedFile(const fs::path& folder, std::string_view id) {
    // An invalid id gives an empty path without touching the disk.
    if (!IsValidYouTubeId(id)) return {};
    for (const std::string_view extension : kAudioExtensions) {
        fs::path file = folder / ("yt-" + std::string(id) + std::string(extension));
        if (Exists(file)) return file;
    }
    return {};
}

fs::path FindRefreshFile(const fs::path& folder, std::string_view id) {
    if (!IsValidYouTubeId(id)) return {};
    for (const std::string_view extension : kRefreshExtensions) {
        fs::path file = folder / ("yt-" + std::string(id) + ".refresh" + std::string(extension));
        if (Exists(file)) return file;
    }
    return {};
}

bool MarkCachedFileCurrent(const fs::path& folder, std::string_view id) {
    if (!IsValidYouTubeId(id)) return false;
    std::ofstream marker(MarkerPath(folder, id), std::ios::binary | std::ios::trunc);
    // The marker is empty; success means only that it could be created.
    return static_cast<bool>(marker);
}

bool CachedFileNeedsRefresh(const fs::path& folder, std::string_view id) {
    // True only for a valid id with no marker and no refresh file already waiting.
    return IsValidYouTubeId(id) && !Exists(MarkerPath(folder, id)) &&
           FindRefreshFile(folder, id).empty();
}

bool FinalizeCacheRefresh(const fs::path& folder, std::string_view id) {
    const fs::path refresh = FindRefreshFile(folder, id);
    if (refresh.empty()) return false;
    // For example, "yt-X.refresh.mp4" becomes "yt-X.mp4".
    const fs::path target = folder / ("yt-" + std::string(id) + refresh.extension().string());
    std::error_code ec;
    const fs::path old = FindCachedFile(folder, id);
    // An old "yt-X.m4a" would otherwise still be found first by FindCachedFile and hide the new
    // "yt-X.mp4"; an old file with the same name is replaced by the rename instead.
    if (!old.empty() && old != target) fs::remove(old, ec);
    fs::rename(refresh, target, ec);  // replaces the target in one step
    // Without the rename, no marker is written, so the id keeps asking for a refresh.
    if (ec) return false;
    return MarkCachedFileCurrent(folder, id);
}

std::uint64_t GetCacheSize(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const CacheEntry& entry : ListCache(folder)) total += entry.size;
    return total;
}

int ClearCache(const fs::path& folder) {
    int deleted = 0;
    for (const CacheEntry& entry : ListCache(folder)) {
        std::error_code ec;
        if (fs::remove(entry.path, ec)) ++deleted;
    }
    return deleted;
}

int TrimCache(const fs::path& folder, int limitMB, const fs::path& spare) {
    if (limitMB <= 0) return 0;
    // 500 MB becomes 524,288,000 bytes; a limit of zero or less turns trimming off.
    const std::uint64_t limit = static_cast<std::uint64_t>(limitMB) * 1048576;
    std::vector<CacheEntry> entries = ListCache(folder);
    std::uint64_t current = 0;
    for (const CacheEntry& entry : entries) current += entry.size;
    if (limit >= current) return 0;
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        // Oldest first; ties are ordered by path so the order does not depend on directory listing
        // order.
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    int deleted = 0;
    std::error_code ec;
    // Compared in canonical form so that two spellings of the same path still match.
    const fs::path spared = spare.empty() ? fs::path() : fs::weakly_canonical(spare, ec);
    for (const CacheEntry& entry : entries) {
        if (limit >= current) break;
        // Skipped files still count toward the total, so the total can stay above the limit.
        if (InProgress(entry.path)) continue;
        if (!spared.empty() && fs::weakly_canonical(entry.path, ec) == spared) continue;
        if (fs::remove(entry.path, ec)) {
            ++deleted;
            // min keeps the unsigned total from wrapping below zero.
            current -= std::min(current, entry.size);
        }
    }
    return deleted;
}

std::string EscapeOutputTemplate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        // yt-dlp reads "%" as the start of a field, so "100% Hits" becomes "100%% Hits".
        if (c == '%') out += '%';
    }
    return out;
}

fs::path FindDownloadedFile(const fs::path& folder, std::string_view name) {
    for (const std::string_view extension : kAudioExtensions) {
        fs::path file = folder / (std::string(name) + std::string(extension));
        if (Exists(file)) return file;
    }
    return {};
}

std::string FreeDownloadName(const fs::path& folder, std::string_view title, std::string_view id) {
    const std::string name = SanitizeFileName(title);
    // The bare title is taken only if no audio file of any extension has it.
    if (FindDownloadedFile(folder, name).empty()) return name;
    // The "[ID]" name is this video's own: if it is there too, it is this video saved before.
    const std::string suffix = " [" + std::string(id) + "]";
    // The title is cut to leave room for the suffix: an 11-byte id gives a 14-byte suffix, so at
    // most 226 bytes of the title stay.
    std::size_t keep =
        std::min(name.size(), kMaxNameBytes - std::min(kMaxNameBytes, suffix.size()));
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return name.substr(0, keep) + suffix;
}

}  // namespace corvellum
