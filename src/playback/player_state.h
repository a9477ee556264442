// The one record of what is open and how it plays. Owned by the UI thread; engine threads never
// read it (their callbacks post to the UI thread instead).
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "playback/chapter.h"

namespace corvellum {

enum MediaKind : int {
    kMediaNone = 0,   // nothing opened yet
    kMediaAudio = 1,  // a stream of the audio engine
    kMediaVideo = 2,  // a file or URL in the video engine
};

struct PlayerState {
    int mediaKind = kMediaNone;
    bool videoActive = false;  // a video is loaded in the video engine
    bool fullscreen = false;
    bool muted = false;
    // The decoding source; 0 once the SoundTouch stream has taken it over.
    engine::Handle sourceStream = 0;
    // The stream that plays, made by the tempo processor.
    engine::Handle playStream = 0;
    // The source read for tags, bitrate and chapters; stays set after the hand-over.
    engine::Handle tagStream = 0;
    std::uint32_t endSync = 0;       // end of playStream
    std::uint32_t metaSync = 0;      // new in-stream metadata of a URL source
    std::uint32_t downloadSync = 0;  // a URL source finished downloading
    bool isLive = false;             // the open URL reports no length
    bool opening = false;            // an opener or a hand-off runs
    // The open in flight: each open takes the next generation, and a result that comes back
    // for an older one is dropped. The flag cancels the worker's disk or network wait.
    std::uint64_t openGeneration = 0;
    bool openPending = false;
    bool connectingSaid = false;  // "Connecting..." has been said for the open in flight
    engine::CancelFlag openCancel;
    std::uint32_t seekFailSync = 0;         // a network seek was refused
    std::uint32_t reconnectSync = 0;        // a live stream lost its connection
    std::uint32_t reconnectedSync = 0;      // ... and plays again
    std::uint32_t reconnectFailedSync = 0;  // ... or gave up: the stream ends
    // The wait for data under way (zero when none), and whether "Buffering..." was said for it.
    std::chrono::steady_clock::time_point waitStarted{};
    bool bufferingSaid = false;
    bool playBusy = false;         // guards playing a playlist entry against re-entry
    int bitrate = 0;               // kbit/s read at open
    float sourceRate = 44100.0f;   // Hz
    int deviceIndex = -1;          // output device in use; -1 the default device
    engine::Handle soundFont = 0;  // the MIDI font loaded at start, 0 when none
    std::vector<Chapter> chapters;
    // Set together with a supplied chapter list: the next chapter load keeps it, once.
    bool keepChapters = false;
};

}  // namespace corvellum
