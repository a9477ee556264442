// The video engine as the player sees it: files and YouTube links are handed to it, and the
// transport commands are forwarded to it while a video is open.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvellum {

// What the engine reports about the file it was last asked to load, on the UI thread and at
// most once each per load.
enum class VideoEvent {
    kLoaded,      // the file opened and plays
    kEnded,       // it played to its end: the playlist moves on
    kLoadFailed,  // it could not be opened
};

class VideoPort {
  public:
    virtual ~VideoPort() = default;

    // Whether the engine's library can be used (asked once, then remembered by the engine).
    virtual bool isAvailable() = 0;
    // Why the library could not be loaded; empty when there is nothing to add.
    virtual std::string loadError() = 0;
    virtual bool isInitialized() = 0;
    // Starts the engine on the video host window.
    virtual bool initialize() = 0;
    virtual bool loadFile(const std::string& path) = 0;
    virtual bool loadUrl(const std::string& url) = 0;

    virtual void setVolume(float volume) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void togglePause() = 0;
    virtual void stop() = 0;
    virtual void seekRelative(double seconds) = 0;
    virtual void seekAbsolute(double seconds) = 0;
    virtual double position() = 0;

    // Where the engine's reports go; set once by the window before the first load.
    virtual void setEventHandler(std::function<void(VideoEvent)> handler) { (void)handler; }
    virtual double duration() { return 0; }
    virtual bool isPaused() { return false; }
    virtual bool isPlaying() { return false; }
    // The title the engine reports for what it plays; empty when it has none.
    virtual std::string mediaTitle() { return {}; }
    // Plays the sound alone (true) or with its picture (false).
    virtual void setAudioOnly(bool audioOnly) { (void)audioOnly; }
    // The next subtitle track; its title or language, empty when the cycle reached "off".
    virtual std::string cycleSubtitles() { return {}; }
    // The next audio track; its title or language, none when it has neither.
    virtual std::optional<std::string> cycleAudioTrack() { return std::nullopt; }
    virtual void subtitlesOff() {}
    virtual bool loadSubtitle(const std::string& path) {
        (void)path;
        return false;
    }
    // The next aspect ratio; the name spoken for it.
    virtual std::string cycleAspect() { return {}; }
    // The file the picture was saved to; empty when it could not be saved.
    virtual std::string screenshot() { return {}; }
    // Ends the engine for good: no report arrives after it returns.
    virtual void shutdown() {}
};

}  // namespace corvellum
