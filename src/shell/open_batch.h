// Files handed over by other processes started at once (a file manager opening a selection
// starts one process per file) are collected into one batch: each arrival restarts a 300 ms
// timer, and when it fires the batch replaces the playlist. During the first 300 ms after the
// window exists, arrivals join the playlist that this process's own command line built.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"

namespace corvellum {

constexpr int kOpenBatchDelayMs = 300;

// The playlist entries a received path stands for: itself when it exists, a playlist file's
// entries, or nothing when it does not exist.
using PathExpander = std::function<std::vector<std::string>(const std::string& path)>;

// The default expander: the path itself when the file-system object exists, else nothing.
std::vector<std::string> ExistingPathOnly(const std::string& path);

enum class ArrivalRoute {
    Dropped,         // the path does not exist (or expands to nothing)
    JoinedPlaylist,  // part of the start-up burst: append the entries to the playlist, nothing else
    Collected,       // added to the pending batch; the timer was (re)armed
};

struct Arrival {
    ArrivalRoute route = ArrivalRoute::Dropped;
    std::vector<std::string> entries;  // for JoinedPlaylist: what to append
};

// What to do when the batch timer fires.
struct BatchPlay {
    std::vector<std::string> paths;  // the new playlist; play entry 0
    bool useFolder = false;  // one path with LoadFolder on: the playlist becomes its folder,
                             // starting at that path
    bool bringToFront = false;
};

class OpenBatch {
  public:
    OpenBatch(const Clock& clock, OneShotTimer& timer, PathExpander expand = ExistingPathOnly);

    // Called at the end of window creation; start-up bursts are measured from here.
    void markWindowCreated();

    // A path handed over by another instance (kinds 1 and 2 alike).
    Arrival receive(const std::string& path, bool playlistEmpty, bool disableBatchDelay);

    // The batch timer fired.
    std::optional<BatchPlay> expire(bool loadFolder, bool bringToFront);

    const std::vector<std::string>& pending() const { return pending_; }

  private:
    const Clock& clock_;
    OneShotTimer& timer_;
    PathExpander expand_;
    std::uint64_t createMs_ = 0;
    std::vector<std::string> pending_;
};

}  // namespace corvellum
