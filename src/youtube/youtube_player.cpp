/*
 * Plays a single YouTube video's audio. A cached file is played directly; otherwise the audio
 * streams through the video port while a worker downloads it into the cache, and when the port
 * cannot take the link, the audio is downloaded before anything plays. A finished cache download
 * replaces a playing stream at the same position, but only while switch_ still holds that stream's
 * ticket and the player still shows it. Worker results come back through tasks_, and each checks
 * alive_, which shutDown clears, so no result touches the player after it. After cached playback
 * the file may be refreshed in the background, and the cache is trimmed to its limit, sparing the
 * playing file.
 */
#include "youtube/youtube_player.h"

#include <cstdio>
#include <system_error>

#include "common/log.h"
#include "i18n/translate.h"
#include "playback/media_openers.h"
#include "playback/playback_release.h"
#include "playback/player_feedback.h"
#include "playback/player_position.h"
#include "playback/tags_format.h"
#include "settings/network_hosts.h"
#include "youtube/youtube_cache.h"
#include "youtube/youtube_download.h"
#include "youtube/youtube_search.h"

namespace corvellum {

namespace fs = std::filesystem;

YouTubePlayer::YouTubePlayer(PlayerContext& ctx, fs::path cacheFolder)
    : ctx_(ctx), folder_(std::move(cacheFolder)), tasks_(ctx.dispatcher) {}

YouTubePlayer::~YouTubePlayer() {
    shutDown();
}

// alive_ goes false first, so callbacks already queued find it false and return. Then the pending
// switch is cancelled and tasks_ is shut down. The destructor also calls this.
void YouTubePlayer::shutDown() {
    *alive_ = false;
    switch_.Cancel();
    tasks_.shutDown();
}

std::string YouTubePlayer::webBase() const {
    return ServiceBaseUrl(ctx_.settings.network, WebService::YouTubeWeb);
}

// The cached file counts as playing only while the engine plays audio and the playlist's current
// entry is the URL it was opened for. Otherwise the path is empty, and trim spares nothing.
fs::path YouTubePlayer::playingFile() const {
    const bool playing = ctx_.state.mediaKind == kMediaAudio && ctx_.state.playStream != 0 &&
                         ctx_.playlist.hasCurrent() && ctx_.playlist.current() == playingUrl_;
    return playing ? playingFile_ : fs::path();
}

// Returns false for links it does not handle (video mode, an unreadable link, a playlist or a
// channel), leaving done untouched for the caller. On true, done has been taken over, and the
// playback path calls it.
bool YouTubePlayer::open(const std::string& url, std::function<void(bool)>& done) {
    if (ctx_.settings.youTube.videoMode) return false;
    const YouTubeUrl parsed = ParseYouTubeUrl(url);
    if (!parsed.ok || parsed.isPlaylist || parsed.isChannel) return false;
    // Whatever was awaited for an earlier link is superseded.
    switch_.Cancel();
    // Both flags describe one stream and its download, so a new link starts with them cleared.
    streamFailed_ = false;
    downloadFailed_ = false;
    PlayerCancelOpen(ctx_);
    std::function<void(bool)> taken = std::move(done);
    // A refresh fetched in the background takes the old file's place before it is played.
    FinalizeCacheRefresh(folder_, parsed.id);
    const fs::path cached = FindCachedFile(folder_, parsed.id);
    if (!cached.empty()) {
        playCached(url, parsed.id, cached, std::move(taken));
    } else {
        stream(url, parsed.id, std::move(taken));
    }
    return true;
}

void YouTubePlayer::stopStream() {
    // Only a stream is stopped, meaning media of video kind with a video port. The audio-only mode
    // that stream set is switched off again.
    if (ctx_.state.mediaKind != kMediaVideo || !ctx_.video) return;
    ctx_.video->stop();
    ctx_.video->setAudioOnly(false);
}

void YouTubePlayer::playCached(const std::string& url, const std::string& id, const fs::path& file,
                               std::function<void(bool)> done) {
    // A stream still running from an earlier link is stopped before the file opens.
    stopStream();
    std::weak_ptr<bool> alive = alive_;
    PlayerStartOpenCachedFile(
        ctx_, file.string(), url, [this, alive, url, id, file, done](bool opened) {
            // alive is a weak copy: expired or false means the player has shut down.
            if (alive.expired() || !*alive.lock()) return;
            if (!opened) {
                // A damaged file: fetched anew.
                LogWrite("YT", "Cached file would not open: " + file.string());
                std::error_code ec;
                fs::remove(file, ec);
                // done passes on to the stream, so the caller still learns whether playback began.
                stream(url, id, done);
                return;
            }
            if (done) done(true);
            PlayerAnnounce(ctx_, Translate("Playing from cache"));
            afterCachedOpen(url, id, file);
        });
}

void YouTubePlayer::afterCachedOpen(const std::string& url, const std::string& id,
                                    const fs::path& file) {
    // These two let playingFile, and through it trim, spare this file while it plays.
    playingUrl_ = url;
    playingFile_ = file;
    // A file with chapters has what a refresh would bring.
    if (!ctx_.state.chapters.empty()) {
        MarkCachedFileCurrent(folder_, id);
    } else if (CachedFileNeedsRefresh(folder_, id)) {
        startRefresh(id);
    }
}

void YouTubePlayer::startRefresh(const std::string& id) {
    // The task captures copies of the folder, base and id, not the player, and returns an empty
    // Result, so nothing runs on the UI thread afterwards.
    tasks_.run([folder = folder_, web = webBase(), id](const CancelFlag& cancel) {
        RefreshCachedFile(folder, web, id, cancel.get());
        return BackgroundTasks::Result{{}, {}};
    });
}

void YouTubePlayer::stream(const std::string& url, const std::string& id,
                           std::function<void(bool)> done) {
    // s.opening covers the switch to the video port and is cleared on every path out of this
    // branch.
    PlayerState& s = ctx_.state;
    VideoPort* video = ctx_.video;
    if (video && video->isAvailable()) {
        s.opening = true;
        ReleasePlayback(ctx_);
        if (video->isInitialized() || video->initialize()) {
            // Audio-only is set before loading. When loadUrl fails, it is switched off again below
            // and the download path runs instead.
            video->setAudioOnly(true);
            if (video->loadUrl(url)) {
                // Sound alone: the window keeps its audio layout.
                if (ctx_.hooks.showVideoLayout) ctx_.hooks.showVideoLayout(false);
                video->setVolume(ctx_.settings.playback.volume);
                video->setMuted(s.muted);
                s.mediaKind = kMediaVideo;
                s.videoActive = false;
                s.isLive = false;
                s.chapters.clear();
                s.opening = false;
                // onCacheReady compares the URL of the finished download with streamUrl_ to know
                // the download is for this stream.
                streamUrl_ = url;
                PlayerAnnounce(ctx_, Translate("Streaming, effects will activate shortly"));
                // switch_.Begin hands out a ticket, and the download carries it so that
                // switch_.Accept can check it before the cached file takes over.
                startCacheDownload(url, id, switch_.Begin(id));
                PlayerRefresh(ctx_);
                if (done) done(true);
                return;
            }
            video->setAudioOnly(false);
        }
        s.opening = false;
    }
    // With no usable video port, or when it could not start or load the link, the audio is
    // downloaded before anything plays.
    downloadFirst(url, id, std::move(done));
}

void YouTubePlayer::startCacheDownload(const std::string& url, const std::string& id,
                                       std::uint64_t ticket) {
    std::weak_ptr<bool> alive = alive_;
    tasks_.run([this, alive, folder = folder_, web = webBase(), url, id,
                ticket](const CancelFlag& cancel) {
        // DownloadToCache makes a second request for the same id wait for the first, so repeated
        // opens of one video share a single yt-dlp run.
        const fs::path file = DownloadToCache(folder, web, id, cancel.get());
        if (file.empty()) LogWrite("YT", "Cache download failed for " + id);
        return BackgroundTasks::Result{[this, alive, url, id, ticket, file] {
                                           if (alive.expired() || !*alive.lock()) return;
                                           onCacheReady(url, id, ticket, file);
                                       },
                                       {}};
    });
}

void YouTubePlayer::onCacheReady(const std::string& url, const std::string& id,
                                 std::uint64_t ticket, const fs::path& file) {
    // Still this stream: no other link, file or stop since (the stream keeps the playlist
    // entry it was opened for, and a failed stream stays the current media while it waits).
    const bool current = switch_.pending() && switch_.videoId() == id && streamUrl_ == url &&
                         ctx_.state.mediaKind == kMediaVideo && !ctx_.state.openPending &&
                         ctx_.playlist.hasCurrent() && ctx_.playlist.current() == url;
    if (file.empty()) {
        if (!current) return;
        // A stream that failed has nothing left to wait for; one that plays goes on, and should
        // it fail later there is no download left to take over.
        if (streamFailed_) {
            if (switch_.Accept(id, ticket)) failStream();
        } else {
            // Remembered so that a later kLoadFailed ends the stream at once instead of waiting
            // for a download that will not come.
            downloadFailed_ = true;
        }
        return;
    }
    // A file that arrives for a stream no longer shown stays in the cache, and the cache is
    // trimmed since it has grown.
    if (!current || !switch_.Accept(id, ticket)) {
        trim();
        return;
    }
    // waited is true when the stream had already failed and the user is waiting. The file then
    // starts at 0 and unpaused; otherwise it takes over the stream's position and pause state.
    const bool waited = streamFailed_;
    streamFailed_ = false;
    const double at = waited ? 0.0 : HybridResumePosition(PlayerCurrentPosition(ctx_));
    const bool paused = !waited && ctx_.video && ctx_.video->isPaused();
    // The stream is stopped only after its position and pause state have been read.
    stopStream();
    std::weak_ptr<bool> alive = alive_;
    PlayerStartOpenCachedFile(ctx_, file.string(), url,
                              [this, alive, url, id, file, at, paused, waited](bool opened) {
                                  if (alive.expired() || !*alive.lock()) return;
                                  if (!opened) {
                                      PlayerAnnounce(ctx_, Translate("Failed to play this video"));
                                      return;
                                  }
                                  PlayerSeekAbsolute(ctx_, at);
                                  if (paused) engine::Pause(ctx_.state.playStream);
                                  if (waited) {
                                      PlayerAnnounce(ctx_, Translate("Playing"));
                                  } else if (ctx_.settings.speech.ytHybrid) {
                                      PlayerAnnounce(ctx_, Translate("Effects activated"));
                                  }
                                  afterCachedOpen(url, id, file);
                                  // Runs after afterCachedOpen has set playingFile_, so the new
                                  // file is spared.
                                  trim();
                              });
}

// Ends a stream that has nothing left to play or wait for. No media remains, and the player is
// redrawn.
void YouTubePlayer::failStream() {
    stopStream();
    ctx_.state.mediaKind = kMediaNone;
    PlayerAnnounce(ctx_, Translate("Failed to play this video"));
    PlayerRefresh(ctx_);
}

void YouTubePlayer::downloadFirst(const std::string& url, const std::string& id,
                                  std::function<void(bool)> done) {
    PlayerState& s = ctx_.state;
    stopStream();
    ReleasePlayback(ctx_);
    s.mediaKind = kMediaNone;
    PlayerAnnounce(ctx_, Translate("Downloading audio"));
    // Waits as an open does: a newer open or Stop supersedes it and ends the yt-dlp run.
    const std::uint64_t generation = ++s.openGeneration;
    s.openPending = true;
    s.connectingSaid = true;
    s.openCancel = engine::MakeCancelFlag();
    std::weak_ptr<bool> alive = alive_;
    // The open's cancel flag is handed to the task, so cancelling the open also ends the yt-dlp
    // run.
    tasks_.run(
        [this, alive, folder = folder_, web = webBase(), url, id, generation,
         done](const CancelFlag& cancel) {
            const fs::path file = DownloadToCache(folder, web, id, cancel.get());
            return BackgroundTasks::Result{
                [this, alive, url, file, generation, done] {
                    if (alive.expired() || !*alive.lock()) return;
                    PlayerState& st = ctx_.state;
                    if (st.openGeneration != generation || !st.openPending) return;
                    st.openPending = false;
                    st.openCancel.reset();
                    // finish speaks the outcome and calls done, either after a failed download or
                    // after the open.
                    auto finish = [this, alive, done](bool opened) {
                        if (alive.expired() || !*alive.lock()) return;
                        PlayerAnnounce(ctx_,
                                       Translate(opened ? "Playing" : "Failed to play this video"));
                        if (done) done(opened);
                    };
                    if (file.empty()) {
                        finish(false);
                        return;
                    }
                    PlayerStartOpenCachedFile(ctx_, file.string(), url,
                                              [this, alive, url, file, finish](bool opened) {
                                                  if (alive.expired() || !*alive.lock()) return;
                                                  if (opened) {
                                                      // Set before trim so that the file just opened is
                                                      // spared.
                                                      playingUrl_ = url;
                                                      playingFile_ = file;
                                                  }
                                                  // After the open, so that it spares the file.
                                                  trim();
                                                  finish(opened);
                                              });
                },
                {}};
        },
        s.openCancel);
}

// Handles the video port's events only while a stream waits for its cache download. It returns
// true when the event is dealt with here, and false to leave it to the caller.
bool YouTubePlayer::onVideoEvent(VideoEvent event) {
    if (!switch_.pending() || ctx_.state.mediaKind != kMediaVideo) return false;
    switch (event) {
        case VideoEvent::kLoaded:
            // "Streaming" was said when the stream started.
            return true;
        case VideoEvent::kLoadFailed:
            // Further load failures are swallowed, since the download is already awaited.
            if (streamFailed_) return true;
            if (downloadFailed_) {
                // The download ended before the stream did: the user hears that it failed.
                switch_.Cancel();
                failStream();
                return true;
            }
            // A first failure while the download still runs waits for it. onCacheReady then plays
            // the file from the start, or ends the stream if nothing was written.
            streamFailed_ = true;
            ctx_.video->setAudioOnly(false);
            PlayerAnnounce(ctx_, Translate("Streaming failed, downloading audio"));
            return true;
        case VideoEvent::kEnded:
            return false;
    }
    return false;
}

// A limit of 0 or less means no trimming.
void YouTubePlayer::trim() {
    const int limit = ctx_.settings.youTube.cacheLimitMB;
    if (limit > 0) TrimCache(folder_, limit, playingFile());
}

int ConfirmAndClearCache(UiPort& ui, const fs::path& cacheFolder) {
    const std::string caption = Translate("Clear YouTube cache");
    // The size is shown in MiB with one decimal: 3670016 bytes give "3.5".
    char size[64];
    std::snprintf(size, sizeof size, "%.1f",
                  static_cast<double>(GetCacheSize(cacheFolder)) / 1048576.0);
    const std::string question =
        Translate("Clear all cached YouTube audio?") + "\n\n" + size + " MB";
    if (ui.showMessage(question, caption, MessageIcon::kQuestion, MessageButtons::kYesNo) !=
        MessageAnswer::kYes) {
        // -1 when the user answers anything but Yes; otherwise the number of files removed.
        return -1;
    }
    const int removed = ClearCache(cacheFolder);
    ui.showMessage(FormatTranslated("Removed %d cached files.", {static_cast<long long>(removed)}),
                   caption, MessageIcon::kInformation, MessageButtons::kOk);
    return removed;
}

// Both return the number of files deleted, or 0 when their setting is off.
int TrimYouTubeCacheAtStart(const fs::path& cacheFolder, const YouTubeSection& settings) {
    return settings.cacheLimitMB > 0 ? TrimCache(cacheFolder, settings.cacheLimitMB) : 0;
}

int ClearYouTubeCacheAtExit(const fs::path& cacheFolder, const YouTubeSection& settings) {
    return settings.clearCacheOnExit ? ClearCache(cacheFolder) : 0;
}

}  // namespace corvellum
