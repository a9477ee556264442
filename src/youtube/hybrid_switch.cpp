/*
 * Begin and Cancel both advance the ticket, so Accept succeeds only once, only for the newest
 * Begin, and only while it is still pending and the id matches.
 */
#include "youtube/hybrid_switch.h"

#include <cmath>

namespace corvellum {

std::uint64_t HybridSwitch::Begin(std::string_view videoId) {
    pending_ = true;
    videoId_ = std::string(videoId);
    return ++ticket_;
}

void HybridSwitch::Cancel() {
    pending_ = false;
    ++ticket_;
}

bool HybridSwitch::Accept(std::string_view videoId, std::uint64_t ticket) {
    if (!pending_ || ticket != ticket_ || videoId != videoId_) return false;
    pending_ = false;
    return true;
}

double HybridResumePosition(double streamedSeconds) {
    // NaN, infinity and values up to 1.0 give 0; 42.5 stays 42.5.
    return std::isfinite(streamedSeconds) && streamedSeconds > 1.0 ? streamedSeconds : 0.0;
}

}  // namespace corvellum
