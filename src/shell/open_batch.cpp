/*
 * Routes each path another instance hands over. It is dropped when it expands to nothing, appended
 * to the playlist within 300 ms of window creation, or else added to a pending batch whose
 * one-shot timer each arrival restarts. When the timer fires, expire hands back the whole batch
 * and empties it.
 */
#include "shell/open_batch.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace corvellum {

std::vector<std::string> ExistingPathOnly(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a failing check from throwing, and such a path counts as
    // absent.
    if (path.empty() || !std::filesystem::exists(std::filesystem::path(path), ec)) return {};
    return {path};
}

OpenBatch::OpenBatch(const Clock& clock, OneShotTimer& timer, PathExpander expand)
    : clock_(clock), timer_(timer), expand_(std::move(expand)) {
    // Set at construction as well, so arrivals before markWindowCreated are measured from here.
    createMs_ = clock_.nowMs();
}

void OpenBatch::markWindowCreated() {
    createMs_ = clock_.nowMs();
}

Arrival OpenBatch::receive(const std::string& path, bool playlistEmpty, bool disableBatchDelay) {
    Arrival arrival;
    arrival.entries = expand_ ? expand_(path) : std::vector<std::string>{};
    if (arrival.entries.empty()) return arrival;

    const std::uint64_t elapsed = clock_.nowMs() - createMs_;
    // Example: with the window made at 1000 ms and a non-empty playlist, a path at 1200 ms joins
    // the playlist. A path at 1350 ms, or any path while the playlist is empty, is collected
    // instead.
    if (!disableBatchDelay && elapsed < kOpenBatchDelayMs && !playlistEmpty) {
        arrival.route = ArrivalRoute::JoinedPlaylist;
        return arrival;
    }
    pending_.insert(pending_.end(), arrival.entries.begin(), arrival.entries.end());
    timer_.start(disableBatchDelay ? 0 : kOpenBatchDelayMs);
    arrival.route = ArrivalRoute::Collected;
    return arrival;
}

std::optional<BatchPlay> OpenBatch::expire(bool loadFolder, bool bringToFront) {
    timer_.stop();
    if (pending_.empty()) return std::nullopt;
    BatchPlay play;
    play.useFolder = loadFolder && pending_.size() == 1;
    play.paths = std::move(pending_);
    pending_.clear();
    play.bringToFront = bringToFront;
    return play;
}

}  // namespace corvellum
