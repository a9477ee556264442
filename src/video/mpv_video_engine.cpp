/*
 * Drives one libmpv player through the entry points that MpvLibrary resolved. initialize builds
 * the instance from the config, observes five properties and starts eventLoop on its own thread.
 * That thread keeps the atomics current and posts loaded, ended and failed reports through the
 * dispatcher, each tagged with libmpv's playlist entry. On the dispatcher's side, post's closure
 * checks the shared Reports record so that stale and repeated reports are dropped. load records
 * which entry is current, stop clears it, and shutdown must stop and join the thread before the
 * instance is freed; every other call does nothing without a handle.
 */
#include "video/mpv_video_engine.h"

#include <charconv>
#include <ctime>
#include <system_error>

#include "common/log.h"
#include "common/xdg.h"

namespace corvellum {

namespace {

// Shared with MpvLibrary, whose attempts are logged under the same tag.
constexpr const char* kTag = "MPV";

struct AspectRow {
    const char* value;
    const char* name;
};
// Index 0 is "Auto", which libmpv reads as "-1"; cycleAspect advances before reading, so its first
// call gives "4:3".
constexpr AspectRow kAspects[kAspectCount] = {
    {"-1", "Auto"}, {"4:3", "4:3"}, {"16:9", "16:9"}, {"16:10", "16:10"}, {"2.35:1", "2.35:1"}};

// "%.1f" without the locale: the window may run in a language whose decimal mark is a comma,
// which libmpv would not read.
std::string OneDecimal(double value) {
    // With fixed notation and precision 1, a value of 400 becomes "400.0" and 2 becomes "2.0".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // result.ptr marks the end of the written characters; to_chars writes no terminator.
    return std::string(buffer, result.ptr);
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses local time, so screenshot names follow the user's clock; the result has 15 characters,
    // which fit the 32-byte buffer.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

}  // namespace

std::filesystem::path PicturesFolder() {
    const std::filesystem::path home = HomeFolder();
    std::filesystem::path folder =
        ReadUserDir(XdgConfigHome() / "user-dirs.dirs", "XDG_PICTURES_DIR", home);
    // An empty answer from the user-dirs file falls back to home/Pictures.
    if (folder.empty()) folder = home / "Pictures";
    return folder;
}

// reports_ exists from construction on, so setEventHandler can be called before initialize.
MpvVideoEngine::MpvVideoEngine(Dispatcher* dispatcher, MpvLibraryPlaces places)
    : dispatcher_(dispatcher), library_(std::move(places)), reports_(std::make_shared<Reports>()) {}

MpvVideoEngine::~MpvVideoEngine() {
    shutdown();
}

bool MpvVideoEngine::isAvailable() {
    return library_.available();
}

std::string MpvVideoEngine::loadError() {
    return library_.lastError();
}

void MpvVideoEngine::setEventHandler(std::function<void(VideoEvent)> handler) {
    // Stored on the current record; shutdown moves it into the record that replaces this one, so
    // it survives a restart.
    reports_->handler = std::move(handler);
}

bool MpvVideoEngine::initialize() {
    // A second call while running keeps the running instance and its options.
    if (handle_) return true;
    if (!library_.load()) return false;
    // A config source, when set, replaces whatever configure stored.
    if (configSource_) config_ = configSource_();
    const mpv::Api& api = library_.api();
    mpv::Handle* handle = api.create();
    if (!handle) {
        LogWrite(kTag, "mpv_create failed");
        return false;
    }
    // A refused option is logged and skipped; only mpv_initialize failing aborts the start.
    auto option = [&](const char* name, const std::string& value) {
        const int rc = api.setOptionString(handle, name, value.c_str());
        if (rc < 0) LogWriteF(kTag, "Option %s=%s refused: %d", name, value.c_str(), rc);
    };
    // wid goes in as an int64 option, not as text, and only when a window was given.
    if (config_.wid != 0) {
        std::int64_t wid = config_.wid;
        api.setOption(handle, "wid", mpv::kFormatInt64, &wid);
    }
    option("vo", config_.videoOutput);
    option("hwdec", config_.hwdec);
    option("keep-open", "yes");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osd-level", "1");
    option("ytdl", "yes");
    // script-opts is a comma-separated key=value list: the path goes in mpv's fixed-length
    // quoting, so that a "," or "=" in it cannot start options of its own.
    if (!config_.ytdlpPath.empty()) {
        // For example, the path "/a,b" is 4 bytes long, so the value sent is
        // "ytdl_hook-ytdl_path=%4%/a,b"; size() counts bytes, as the quoting needs.
        option("script-opts", "ytdl_hook-ytdl_path=%" + std::to_string(config_.ytdlpPath.size()) +
                                  "%" + config_.ytdlpPath);
    }
    option("cache", "yes");
    option("demuxer-max-bytes", "150MiB");
    option("sub-auto", "fuzzy");
    // libmpv's window then takes no mouse events: clicks reach the host (double-click, popup)
    // and the cursor is the window's to hide.
    option("input-cursor", "no");
    // Clamped to at least 100: a volumeMax of 50 is sent as "100.0".
    option("volume-max", OneDecimal(config_.volumeMax < 100 ? 100 : config_.volumeMax));
    // The player's test devices: no sound at all, or the sound written to a WAV file.
    if (config_.audioDevice == "null") {
        option("ao", "null");
    } else if (config_.audioDevice.rfind("file:", 0) == 0) {
        option("ao", "pcm");
        // substr(5) drops the "file:" prefix, so "file:/tmp/a.wav" writes to "/tmp/a.wav".
        option("ao-pcm-file", config_.audioDevice.substr(5));
        option("ao-pcm-waveheader", "yes");
    }
    const int rc = api.initialize(handle);
    if (rc < 0) {
        LogWriteF(kTag, "mpv_initialize failed: %s", api.errorString(rc));
        // handle_ is still null here, so a later initialize starts over from scratch.
        api.destroy(handle);
        return false;
    }
    // Reply id 0 is used for all five properties; eventLoop tells them apart by name instead.
    api.observeProperty(handle, 0, "time-pos", mpv::kFormatDouble);
    api.observeProperty(handle, 0, "duration", mpv::kFormatDouble);
    api.observeProperty(handle, 0, "pause", mpv::kFormatFlag);
    api.observeProperty(handle, 0, "idle-active", mpv::kFormatFlag);
    api.observeProperty(handle, 0, "eof-reached", mpv::kFormatFlag);
    handle_ = handle;
    // shutdown always leaves a record behind, so this only matters if reports_ was ever emptied.
    if (!reports_) reports_ = std::make_shared<Reports>();
    running_ = true;
    eventThread_ =
        std::thread(&MpvVideoEngine::eventLoop, this, handle, std::weak_ptr<Reports>(reports_));
    LogWrite(kTag, "Video engine started");
    return true;
}

void MpvVideoEngine::eventLoop(mpv::Handle* handle, std::weak_ptr<Reports> reports) {
    // startedEntry and reportedEntry live on this thread alone and are never shared.
    const mpv::Api& api = library_.api();
    // Reports carry libmpv's playlist entry of the file they are about, so that what a replaced
    // file still says is not taken for the file that replaced it.
    std::int64_t startedEntry = kNoEntry;
    std::int64_t reportedEntry = kNoEntry;  // the last entry whose end or failure went out
    while (running_.load()) {
        // The 0.1 s timeout rechecks running_ at least ten times a second even when shutdown's
        // wakeup is not available.
        const mpv::Event* event = api.waitEvent(handle, 0.1);
        if (!event) continue;
        switch (event->eventId) {
            case mpv::kEventShutdown:
                running_ = false;
                break;
            case mpv::kEventStartFile: {
                const auto* start = static_cast<const mpv::EventStartFile*>(event->data);
                // A libmpv older than playlist entry ids gives no data: one entry for all.
                startedEntry = start ? start->playlistEntryId : 0;
                break;
            }
            case mpv::kEventFileLoaded:
                // A file loaded before any start-file event carries kNoEntry, and post drops it.
                post(reports, VideoEvent::kLoaded, startedEntry);
                break;
            case mpv::kEventEndFile: {
                const auto* end = static_cast<const mpv::EventEndFile*>(event->data);
                // An entry already reported, for example through eof-reached, is not reported a
                // second time.
                if (!end || end->playlistEntryId == reportedEntry) break;
                // A load that fails ends with an error and nothing else: without this report
                // "Playing video" would be the last word.
                if (end->reason == mpv::kEndEof || end->reason == mpv::kEndError) {
                    reportedEntry = end->playlistEntryId;
                    post(reports,
                         end->reason == mpv::kEndEof ? VideoEvent::kEnded : VideoEvent::kLoadFailed,
                         reportedEntry);
                }
                break;
            }
            case mpv::kEventPropertyChange: {
                const auto* property = static_cast<const mpv::EventProperty*>(event->data);
                // An unset property arrives with no data and leaves the last value standing.
                if (!property || !property->name || !property->data) break;
                const std::string_view name = property->name;
                if (property->format == mpv::kFormatDouble) {
                    const double value = *static_cast<const double*>(property->data);
                    if (name == "time-pos") position_ = value;
                    if (name == "duration") duration_ = value;
                } else if (property->format == mpv::kFormatFlag) {
                    const bool value = *static_cast<const int*>(property->data) != 0;
                    if (name == "pause") paused_ = value;
                    if (name == "idle-active") idle_ = value;
                    if (name == "eof-reached") {
                        const bool was = endReached_.exchange(value);
                        // The end of file and eof-reached both mark one end: one Next per load.
                        if (value && !was && startedEntry != reportedEntry) {
                            reportedEntry = startedEntry;
                            post(reports, VideoEvent::kEnded, startedEntry);
                        }
                    }
                }
                break;
            }
            default:
                break;
        }
    }
}

void MpvVideoEngine::post(const std::weak_ptr<Reports>& reports, VideoEvent event,
                          std::int64_t entry) {
    // Reports with no known entry are never posted.
    if (!dispatcher_ || entry == kNoEntry) return;
    dispatcher_->post([weak = reports, event, entry] {
        const std::shared_ptr<Reports> r = weak.lock();
        // The record is gone after shutdown, and currentEntry is kNoEntry while no load is in
        // force (after stop, or while load runs).
        if (!r || r->currentEntry == kNoEntry) return;
        // kAnyEntry, set when the entry could not be read, lets reports of any entry through.
        if (r->currentEntry != kAnyEntry && entry != r->currentEntry) return;
        if (event == VideoEvent::kEnded || event == VideoEvent::kLoadFailed) {
            // Ended and failed together give at most one report per entry, so the handler sees one
            // end per load.
            if (r->endedEntry == entry) return;
            r->endedEntry = entry;
        }
        // The handler runs wherever the dispatcher runs its tasks, never on the event thread.
        if (r->handler) r->handler(event);
    });
}

std::int64_t MpvVideoEngine::newestEntry() {
    // "loadfile" has appended the entry by the time it returns; it is the playlist's last.
    const mpv::Api& api = library_.api();
    std::int64_t count = 0;
    if (api.getProperty(handle_, "playlist-count", mpv::kFormatInt64, &count) < 0 || count < 1) {
        // Without a readable entry, reports fall back to counting for every entry instead of being
        // dropped.
        return kAnyEntry;
    }
    // With a playlist-count of 3, this reads "playlist/2/id".
    const std::string name = "playlist/" + std::to_string(count - 1) + "/id";
    std::int64_t id = 0;
    if (api.getProperty(handle_, name.c_str(), mpv::kFormatInt64, &id) < 0) return kAnyEntry;
    return id;
}

bool MpvVideoEngine::load(const std::string& target) {
    if (!handle_) return false;
    endReached_ = false;
    idle_ = false;
    // Cleared before loadfile so that reports from the previous file that arrive meanwhile are
    // dropped; if loadfile fails, it stays cleared and nothing is reported.
    reports_->currentEntry = kNoEntry;
    reports_->endedEntry = kNoEntry;
    int rc = -1;
    command({"loadfile", target.c_str()}, &rc);
    if (rc < 0) {
        LogWriteF(kTag, "loadfile failed: %s", library_.api().errorString(rc));
        return false;
    }
    reports_->currentEntry = newestEntry();
    return true;
}

bool MpvVideoEngine::loadFile(const std::string& path) {
    return load(path);
}

bool MpvVideoEngine::loadUrl(const std::string& url) {
    return load(url);
}

void MpvVideoEngine::command(std::initializer_list<const char*> args, int* result) {
    if (!handle_) {
        if (result) *result = -1;
        return;
    }
    std::vector<const char*> list(args);
    // libmpv takes a null-terminated array: {"stop"} is passed as two pointers, the last null.
    list.push_back(nullptr);
    // rc follows libmpv's convention, negative on error; callers that need it pass result.
    const int rc = library_.api().command(handle_, list.data());
    if (result) *result = rc;
}

void MpvVideoEngine::setFlag(const char* name, bool value) {
    if (!handle_) return;
    // libmpv's flag format is an int holding 0 or 1.
    int flag = value ? 1 : 0;
    library_.api().setProperty(handle_, name, mpv::kFormatFlag, &flag);
}

std::string MpvVideoEngine::stringProperty(const char* name) {
    if (!handle_) return {};
    char* text = library_.api().getPropertyString(handle_, name);
    if (!text) return {};
    std::string value = text;
    // The string belongs to libmpv and must go back through its own free once copied.
    library_.api().free(text);
    return value;
}

void MpvVideoEngine::setVolume(float volume) {
    if (!handle_) return;
    // A volume of 1.5 becomes 150 percent, which the volume-max option of at least 100 has to
    // admit.
    double percent = static_cast<double>(volume) * 100.0;
    library_.api().setProperty(handle_, "volume", mpv::kFormatDouble, &percent);
}

void MpvVideoEngine::setMuted(bool muted) {
    setFlag("mute", muted);
}

void MpvVideoEngine::pause() {
    setFlag("pause", true);
}

void MpvVideoEngine::resume() {
    setFlag("pause", false);
}

void MpvVideoEngine::togglePause() {
    // paused_ is the last value libmpv reported, so two quick toggles can both read the same old
    // state.
    setFlag("pause", !paused_.load());
}

void MpvVideoEngine::stop() {
    if (!handle_) return;
    // Whatever the stopped file still reports belongs to no load any more.
    reports_->currentEntry = kNoEntry;
    command({"stop"});
    // Zeroed here rather than waiting for libmpv to report the idle state.
    position_ = 0;
    duration_ = 0;
    idle_ = true;
}

void MpvVideoEngine::seekRelative(double seconds) {
    // Rounds to tenths: 2.0 is sent as "2.0".
    const std::string text = OneDecimal(seconds);
    command({"seek", text.c_str(), "relative"});
}

void MpvVideoEngine::seekAbsolute(double seconds) {
    const std::string text = OneDecimal(seconds);
    command({"seek", text.c_str(), "absolute"});
}

double MpvVideoEngine::position() {
    return handle_ ? position_.load() : 0.0;
}

double MpvVideoEngine::duration() {
    return handle_ ? duration_.load() : 0.0;
}

bool MpvVideoEngine::isPaused() {
    // An idle player counts as neither paused nor playing.
    return handle_ && paused_.load() && !idle_.load();
}

bool MpvVideoEngine::isPlaying() {
    return handle_ && !paused_.load() && !idle_.load();
}

std::string MpvVideoEngine::mediaTitle() {
    return stringProperty("media-title");
}

void MpvVideoEngine::setAudioOnly(bool audioOnly) {
    if (!handle_) return;
    // "no" turns the video track off; "auto" lets libmpv pick one again.
    library_.api().setPropertyString(handle_, "vid", audioOnly ? "no" : "auto");
}

std::string MpvVideoEngine::cycleSubtitles() {
    command({"cycle", "sub"});
    std::string name = stringProperty("current-tracks/sub/title");
    // An untitled track falls back to its language; empty if the track has neither or subtitles
    // are now off.
    if (name.empty()) name = stringProperty("current-tracks/sub/lang");
    return name;
}

std::optional<std::string> MpvVideoEngine::cycleAudioTrack() {
    command({"cycle", "audio"});
    std::string name = stringProperty("current-tracks/audio/title");
    if (name.empty()) name = stringProperty("current-tracks/audio/lang");
    // Unlike cycleSubtitles, a track with no name and no language gives nullopt rather than an
    // empty string.
    if (name.empty()) return std::nullopt;
    return name;
}

void MpvVideoEngine::subtitlesOff() {
    if (!handle_) return;
    library_.api().setPropertyString(handle_, "sid", "no");
}

bool MpvVideoEngine::loadSubtitle(const std::string& path) {
    int rc = -1;
    command({"sub-add", path.c_str()}, &rc);
    // Only an exact 0 counts as success; without a handle rc stays -1.
    return rc == 0;
}

std::string MpvVideoEngine::cycleAspect() {
    if (!handle_) return {};
    // Wraps after the fifth entry: from index 4 it returns to 0, "Auto"; the index is not reset by
    // shutdown.
    aspectIndex_ = (aspectIndex_ + 1) % kAspectCount;
    library_.api().setPropertyString(handle_, "video-aspect-override",
                                     kAspects[aspectIndex_].value);
    return kAspects[aspectIndex_].name;
}

std::string MpvVideoEngine::screenshot() {
    if (!handle_) return {};
    // libmpv's default is the current folder, often "/" for a program started from a menu.
    const std::filesystem::path folder =
        config_.screenshotFolder.empty() ? PicturesFolder() : config_.screenshotFolder;
    std::error_code ec;
    // A failure to create the folder is left for screenshot-to-file to report.
    std::filesystem::create_directories(folder, ec);
    const std::string stem = "Corvellum-" + Timestamp();
    std::filesystem::path file = folder / (stem + ".png");
    // An existing name gets a counter: stem.png, then stem-2.png, stem-3.png and so on up to
    // stem-99.png.
    for (int n = 2; std::filesystem::exists(file, ec) && n < 100; ++n) {
        file = folder / (stem + "-" + std::to_string(n) + ".png");
    }
    const std::string path = file.string();
    int rc = -1;
    // The "video" mode asks libmpv for the bare video frame, without subtitles or OSD.
    command({"screenshot-to-file", path.c_str(), "video"}, &rc);
    if (rc < 0) {
        LogWriteF(kTag, "screenshot-to-file failed: %s", library_.api().errorString(rc));
        return {};
    }
    return path;
}

void MpvVideoEngine::resetObserved() {
    position_ = 0;
    duration_ = 0;
    // These match the fields' initial values, so a restarted engine starts as a fresh one.
    paused_ = true;
    idle_ = true;
    endReached_ = false;
}

void MpvVideoEngine::shutdown() {
    if (!handle_) return;
    // The event thread may be inside mpv_wait_event: wake it, let it end, and only then free
    // the instance it waits on.
    running_ = false;
    if (library_.api().wakeup) library_.api().wakeup(handle_);
    if (eventThread_.joinable()) eventThread_.join();
    // Safe only after the join: the event thread no longer touches the handle.
    library_.api().terminateDestroy(handle_);
    handle_ = nullptr;
    // Reports already posted find the old record gone and are dropped.
    auto handler = std::move(reports_->handler);
    reports_ = std::make_shared<Reports>();
    reports_->handler = std::move(handler);
    resetObserved();
    LogWrite(kTag, "Video engine shut down");
}

}  // namespace corvellum
