/*
 * Runs yt-dlp for three kinds of file: a video's audio into the cache, a refresh of cached audio,
 * and a saved copy in a chosen folder. Every run goes through RunDownload, which lets yt-dlp stop
 * once the caller's cancel flag is set, and every folder is escaped for the output template. Cache
 * downloads share gInFlight under gInFlightMutex: an id in the set has a run going, and a second
 * caller for that id waits, then takes the file the first run left.
 */
#include "youtube/youtube_download.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "common/log.h"
#include "youtube/youtube_cache.h"
#include "youtube/youtube_search.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// Ids whose cache download runs now.
std::mutex gInFlightMutex;
// Notified whenever an id leaves gInFlight. Waiters also wake every 200 ms to check their cancel
// flag.
std::condition_variable gInFlightDone;
std::set<std::string, std::less<>> gInFlight;

// A null flag means the run cannot be cancelled.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

std::string RunDownload(const std::vector<std::string>& args, const std::atomic<bool>* cancel) {
    return RunYtdlp(args, YtdlpRunKind::kDownload, [cancel] { return Cancelled(cancel); });
}

// The folder as it goes into an output template: yt-dlp would expand a "%" in it.
fs::path TemplateFolder(const fs::path& folder) {
    return fs::path(EscapeOutputTemplate(folder.string()));
}

}  // namespace

fs::path DownloadToCache(const fs::path& cacheFolder, std::string_view webBase,
                         std::string_view videoId, const std::atomic<bool>* cancel) {
    if (!IsValidYouTubeId(videoId)) return {};
    // The lock is held from the wait through the cache check and the insert, so two callers cannot
    // both find an id free and both start yt-dlp for it.
    std::unique_lock lock(gInFlightMutex);
    while (gInFlight.count(videoId) != 0) {
        if (Cancelled(cancel)) return {};
        gInFlightDone.wait_for(lock, std::chrono::milliseconds(200));
    }
    // A file found after waiting is the one the earlier run wrote.
    if (fs::path cached = FindCachedFile(cacheFolder, videoId); !cached.empty()) return cached;
    if (!IsYtdlpAvailable() || Cancelled(cancel)) return {};
    const std::string id(videoId);
    gInFlight.insert(id);
    // Released for the run itself, so that other ids can start or wait meanwhile.
    lock.unlock();

    RunDownload(YtdlpCacheDownloadArgs(TemplateFolder(cacheFolder), webBase, id), cancel);
    fs::path cached = FindCachedFile(cacheFolder, id);
    if (!cached.empty()) MarkCachedFileCurrent(cacheFolder, id);
    if (cached.empty()) LogWrite("YT", "Cache download wrote no file for " + id);

    // The id is removed even when nothing was written. Waiters then wake, find no file and start
    // their own run.
    lock.lock();
    gInFlight.erase(id);
    gInFlightDone.notify_all();
    return cached;
}

bool RefreshCachedFile(const fs::path& cacheFolder, std::string_view webBase,
                       std::string_view videoId, const std::atomic<bool>* cancel) {
    // No refresh needed means a marker or a waiting refresh file is there, and looking for the
    // refresh file tells which.
    if (!CachedFileNeedsRefresh(cacheFolder, videoId)) {
        return !FindRefreshFile(cacheFolder, videoId).empty();
    }
    if (!IsYtdlpAvailable() || Cancelled(cancel)) return false;
    RunDownload(YtdlpCacheRefreshArgs(TemplateFolder(cacheFolder), webBase, videoId), cancel);
    return !FindRefreshFile(cacheFolder, videoId).empty();
}

fs::path DownloadToFolder(const fs::path& folder, std::string_view webBase,
                          std::string_view videoId, std::string_view title,
                          const std::atomic<bool>* cancel) {
    if (!IsValidYouTubeId(videoId) || !IsYtdlpAvailable()) return {};
    // The name is escaped only inside the template and searched for unescaped, since the file on
    // disk carries the plain name.
    const std::string name = FreeDownloadName(folder, title, videoId);
    RunDownload(
        YtdlpDownloadArgs(TemplateFolder(folder), EscapeOutputTemplate(name), webBase, videoId),
        cancel);
    return FindDownloadedFile(folder, name);
}

}  // namespace corvellum
