// The MPRIS2 service on the session bus (org.mpris.MediaPlayer2.corvellum): how Linux desktops
// deliver the media keys and show what plays. Calls arrive on the thread whose GLib main context
// was the thread default when start() ran (the UI thread in the program).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvellum {

inline constexpr const char* kMprisBusName = "org.mpris.MediaPlayer2.corvellum";
inline constexpr const char* kMprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// What the desktop sees of the player; compared between refreshes to signal changes.
struct MprisSnapshot {
    std::string playbackStatus = "Stopped";  // "Playing", "Paused" or "Stopped"
    std::string trackId = kMprisNoTrack;     // a D-Bus object path
    std::string title;
    std::string artist;
    std::string album;
    std::string url;
    std::int64_t lengthUs = 0;  // 0: unknown (live streams)
    double volume = 1.0;
    bool canSeek = false;
    bool hasMedia = false;

    bool operator==(const MprisSnapshot&) const = default;
};

// The highest volume a client may set (the amplified maximum); the player lowers it further when
// amplifying is off.
constexpr double kMprisMaxVolume = 4.0;

struct MprisCallbacks {
    std::function<void()> raise, quit;
    std::function<void()> playPause, play, pause, stop, next, previous;
    std::function<void(std::int64_t offsetUs)> seek;
    std::function<void(std::int64_t positionUs)> setPosition;  // track id already checked
    // Only http, https and file URIs arrive here; a file URI as a local path.
    std::function<void(const std::string& pathOrUrl)> open;
    std::function<void(double volume)> setVolume;  // finite, 0..kMprisMaxVolume
    std::function<MprisSnapshot()> snapshot;
    std::function<std::int64_t()> positionUs;
};

// The URI OpenUri may play: http(s) as given, file URIs of this machine as a local path; empty
// for anything else (other schemes, other hosts, malformed).
std::string MprisPlayableUri(const std::string& uri);

class MprisService {
  public:
    explicit MprisService(MprisCallbacks callbacks);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Connects to the session bus, exports the objects and asks for the name. False without a
    // session bus; the player then runs without the service.
    bool start();
    // True once the bus name is ours.
    bool ownsName() const;
    // Reads the snapshot and signals the properties that changed since the last refresh.
    void refresh();
    // The position jumped (a seek of any kind).
    void seeked(std::int64_t positionUs);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvellum
