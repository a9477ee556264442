// Playing a YouTube watch link as audio through the player's own engine, so that effects and
// tempo apply. A video in the cache plays from there at once; otherwise the video engine streams
// the link as sound alone while the audio is fetched into the cache on a worker, and the player
// moves over to the cached file at the streamed position once it is there. Without the video
// engine, or when the stream cannot be opened, playback waits for the download (on a worker:
// the window keeps answering). UI thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/background_tasks.h"
#include "common/ui_port.h"
#include "playback/player_context.h"
#include "settings/settings.h"
#include "youtube/hybrid_switch.h"

namespace corvellum {

class YouTubePlayer {
  public:
    // `cacheFolder` is the audio cache (YouTubeCacheFolder() in the program). The workers post
    // to the context's dispatcher.
    YouTubePlayer(PlayerContext& ctx, std::filesystem::path cacheFolder);
    // Ends the downloads (their yt-dlp runs are stopped) and waits for them.
    ~YouTubePlayer();
    YouTubePlayer(const YouTubePlayer&) = delete;
    YouTubePlayer& operator=(const YouTubePlayer&) = delete;

    // The context's openYouTube hook: takes a watch link of one video unless VideoMode asks for
    // video; `done` then runs once something plays or playing failed.
    bool open(const std::string& url, std::function<void(bool)>& done);

    // A report of the video engine. True when it concerned the stream and was dealt with here;
    // false leaves it to the window's usual handling.
    bool onVideoEvent(VideoEvent event);

    // A switch to the cached file is awaited.
    bool switchPending() const { return switch_.pending(); }
    // Downloads or refreshes are still running.
    bool busy() const { return tasks_.running() > 0; }
    const std::filesystem::path& cacheFolder() const { return folder_; }
    // The cached file playing now, for trims to spare; empty when none is.
    std::filesystem::path playingFile() const;

    // Cancels the workers and waits for them; nothing is switched afterwards (closing).
    void shutDown();

  private:
    void playCached(const std::string& url, const std::string& id,
                    const std::filesystem::path& file, std::function<void(bool)> done);
    void stream(const std::string& url, const std::string& id, std::function<void(bool)> done);
    void downloadFirst(const std::string& url, const std::string& id,
                       std::function<void(bool)> done);
    void startCacheDownload(const std::string& url, const std::string& id, std::uint64_t ticket);
    void onCacheReady(const std::string& url, const std::string& id, std::uint64_t ticket,
                      const std::filesystem::path& file);
    void startRefresh(const std::string& id);
    void afterCachedOpen(const std::string& url, const std::string& id,
                         const std::filesystem::path& file);
    void stopStream();
    // The stream failed with no download to take over: stopped, and said.
    void failStream();
    void trim();
    std::string webBase() const;

    PlayerContext& ctx_;
    std::filesystem::path folder_;
    BackgroundTasks tasks_;
    HybridSwitch switch_;
    std::string streamUrl_;
    bool streamFailed_ = false;    // the stream would not open: the download is awaited
    bool downloadFailed_ = false;  // the stream's download failed: it alone is left
    std::string playingUrl_;
    std::filesystem::path playingFile_;
    // Results posted before the player went away find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Command 119 and the Options button: asks with the cache's size, clears on Yes and says how
// many files went. The number removed, or -1 when the user said No.
int ConfirmAndClearCache(UiPort& ui, const std::filesystem::path& cacheFolder);

// At start, before the window: the cache trimmed to CacheLimitMB (when set). Files deleted.
int TrimYouTubeCacheAtStart(const std::filesystem::path& cacheFolder,
                            const YouTubeSection& settings);
// At close, after the engines are down: the cache cleared when ClearCacheOnExit is on. Files
// deleted.
int ClearYouTubeCacheAtExit(const std::filesystem::path& cacheFolder,
                            const YouTubeSection& settings);

}  // namespace corvellum
