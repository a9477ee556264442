// The video engine as the player sees it: files and YouTube links are handed to it, and the
// transport commands are forwarded to it while a video is open.
#pragma once

#include <string>

namespace corvellum {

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
};

}  // namespace corvellum
