// The yt-dlp runs that write files: a video's audio into the cache, a refresh of an old cached
// file, and a save into the Downloads folder. Each blocks for the whole run (up to the download
// deadline), so callers run them on a worker; `cancel` ends the run early (closing the program).
#pragma once

#include <atomic>
#include <filesystem>
#include <string_view>

namespace corvellum {

// The cached audio of the video, downloaded first when it is not cached yet (with its chapters
// embedded, and marked so). Two calls for one id at once run yt-dlp once: the second waits for
// the first and takes its file. Empty on failure (an invalid id, no yt-dlp, nothing written).
std::filesystem::path DownloadToCache(const std::filesystem::path& cacheFolder,
                                      std::string_view webBase, std::string_view videoId,
                                      const std::atomic<bool>* cancel = nullptr);

// Fetches the audio again, with chapters, into the refresh file that the next play puts in
// place; nothing when the file is current or a refresh is already waiting. True when a refresh
// file is there afterwards.
bool RefreshCachedFile(const std::filesystem::path& cacheFolder, std::string_view webBase,
                       std::string_view videoId, const std::atomic<bool>* cancel = nullptr);

// Saves the audio into `folder` under the title (or "TITLE [ID]" when another video took the
// title); the path written, or empty on failure.
std::filesystem::path DownloadToFolder(const std::filesystem::path& folder,
                                       std::string_view webBase, std::string_view videoId,
                                       std::string_view title,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace corvellum
