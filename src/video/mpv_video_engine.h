// The video engine on libmpv: one player instance drawing into the window's video host, an event
// thread that follows its observed properties and hands end-of-file and failed loads to the UI
// thread through the dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/dispatcher.h"
#include "playback/video_port.h"
#include "video/mpv_library.h"

namespace corvellum {

// The names spoken for the five aspect ratios, from "Auto".
inline constexpr int kAspectCount = 5;

struct MpvEngineConfig {
    // The X11 window to draw into; 0 lets libmpv open its own window.
    std::int64_t wid = 0;
    std::string videoOutput = "gpu";
    std::string hwdec = "auto";
    // The player's output device: "null" and "file:PATH" are honoured, others use the default.
    std::string audioDevice;
    std::string ytdlpPath;
    // The player's own volume ceiling in percent, so that amplified levels are not refused.
    double volumeMax = 400;
    // Where screenshots go; empty: the user's Pictures folder.
    std::filesystem::path screenshotFolder;
};

// The user's Pictures folder (XDG_PICTURES_DIR, else ~/Pictures).
std::filesystem::path PicturesFolder();

class MpvVideoEngine final : public VideoPort {
  public:
    MpvVideoEngine(Dispatcher* dispatcher, MpvLibraryPlaces places = DefaultMpvLibraryPlaces());
    ~MpvVideoEngine() override;

    // Takes effect at the next initialize (the instance keeps the options it was made with).
    void configure(MpvEngineConfig config) { config_ = std::move(config); }
    // Asked at each initialize instead, for what is only known then (the host window's id).
    void configureWith(std::function<MpvEngineConfig()> source) {
        configSource_ = std::move(source);
    }

    bool isAvailable() override;
    std::string loadError() override;
    bool isInitialized() override { return handle_ != nullptr; }
    bool initialize() override;
    bool loadFile(const std::string& path) override;
    bool loadUrl(const std::string& url) override;

    void setVolume(float volume) override;
    void setMuted(bool muted) override;
    void pause() override;
    void resume() override;
    void togglePause() override;
    void stop() override;
    void seekRelative(double seconds) override;
    void seekAbsolute(double seconds) override;
    double position() override;

    void setEventHandler(std::function<void(VideoEvent)> handler) override;
    double duration() override;
    bool isPaused() override;
    bool isPlaying() override;
    std::string mediaTitle() override;
    void setAudioOnly(bool audioOnly) override;
    std::string cycleSubtitles() override;
    std::optional<std::string> cycleAudioTrack() override;
    void subtitlesOff() override;
    bool loadSubtitle(const std::string& path) override;
    std::string cycleAspect() override;
    std::string screenshot() override;
    void shutdown() override;

  private:
    // The UI thread's side of the reports: outlives nothing, so a report posted before shutdown
    // finds it gone and is dropped.
    struct Reports {
        std::function<void(VideoEvent)> handler;
        // libmpv's playlist entry of the newest load; reports of other entries are stale.
        std::int64_t currentEntry = kNoEntry;
        std::int64_t endedEntry = kNoEntry;
    };
    static constexpr std::int64_t kNoEntry = -1;
    // A libmpv that does not tell its entries apart: every report counts.
    static constexpr std::int64_t kAnyEntry = -2;

    bool load(const std::string& target);
    void eventLoop(mpv::Handle* handle, std::weak_ptr<Reports> reports);
    void post(const std::weak_ptr<Reports>& reports, VideoEvent event, std::int64_t entry);
    std::int64_t newestEntry();
    std::string stringProperty(const char* name);
    void setFlag(const char* name, bool value);
    void command(std::initializer_list<const char*> args, int* result = nullptr);
    void resetObserved();

    Dispatcher* dispatcher_;
    MpvLibrary library_;
    MpvEngineConfig config_;
    std::function<MpvEngineConfig()> configSource_;
    mpv::Handle* handle_ = nullptr;
    std::thread eventThread_;
    std::shared_ptr<Reports> reports_;
    int aspectIndex_ = 0;

    std::atomic<bool> running_{false};
    std::atomic<double> position_{0};
    std::atomic<double> duration_{0};
    std::atomic<bool> paused_{true};
    std::atomic<bool> idle_{true};
    std::atomic<bool> endReached_{false};
};

}  // namespace corvellum
