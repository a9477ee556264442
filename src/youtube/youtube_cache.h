// The YouTube audio cache and the download folder as files: where they are, which file holds a
// video's audio, the background refresh files, the size, trimming to a limit and clearing. Only
// names starting with "yt-" are ours; everything else in the folders is left alone. Callers
// pass ids that passed IsValidYouTubeId; any other id finds nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

// $XDG_CACHE_HOME/Corvellum/YouTubeCache and $XDG_DOWNLOAD_DIR/Corvellum/YouTube, created
// each time they are asked for (a failure shows later as files not found).
std::filesystem::path YouTubeCacheFolder();
std::filesystem::path YouTubeDownloadFolder();

// "yt-ID" + the first of .m4a .mp4 .aac .mp3 .webm .opus that exists; empty when none does.
std::filesystem::path FindCachedFile(const std::filesystem::path& folder, std::string_view id);
// "yt-ID.refresh" + the first of .m4a .mp4 .aac .mp3 that exists; empty when none does.
std::filesystem::path FindRefreshFile(const std::filesystem::path& folder, std::string_view id);
// Writes the empty marker "yt-ID.v2": the cached audio carries its chapters.
bool MarkCachedFileCurrent(const std::filesystem::path& folder, std::string_view id);
// True when the cached audio should be fetched again: no marker and no refresh waiting.
bool CachedFileNeedsRefresh(const std::filesystem::path& folder, std::string_view id);
// Puts a waiting refresh file in place of the cached audio (which may have another extension)
// and marks it current. False when there was none or the rename failed (the old file stays).
bool FinalizeCacheRefresh(const std::filesystem::path& folder, std::string_view id);

// Total bytes of the "yt-" files.
std::uint64_t GetCacheSize(const std::filesystem::path& folder);
// Deletes every "yt-" file; the number deleted.
int ClearCache(const std::filesystem::path& folder);
// Deletes the oldest "yt-" files (by last write) until the total is at most limitMB MiB; 0 or
// less means no limit. `spare` (the file playing) and files a running yt-dlp is still writing
// (".part", ".ytdl") are kept. The number deleted.
int TrimCache(const std::filesystem::path& folder, int limitMB,
              const std::filesystem::path& spare = {});

// The name (without extension) to save a video under in `folder`: the sanitised title, or
// "TITLE [ID]" when a file of that title from another video is already there, so that a second
// video of the same title is saved rather than skipped by --no-overwrites.
std::string FreeDownloadName(const std::filesystem::path& folder, std::string_view title,
                             std::string_view id);
// yt-dlp expands "%(...)s" in output templates: a literal "%" must be doubled.
std::string EscapeOutputTemplate(std::string_view text);
// folder/NAME + the first of the cached-audio extensions that exists; empty when none does.
std::filesystem::path FindDownloadedFile(const std::filesystem::path& folder,
                                         std::string_view name);

}  // namespace corvellum
