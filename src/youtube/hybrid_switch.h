// The hand-over from a streamed YouTube video to its cached file (UI thread only). Streaming
// starts a ticket; the cache worker's result carries it back, and the switch happens only when
// that same stream is still what plays: anything opened meanwhile cancels it, so a late download
// never replaces what the user chose since.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

class HybridSwitch {
  public:
    // Streaming of `videoId` began; the ticket goes with the worker's download.
    std::uint64_t Begin(std::string_view videoId);
    // Something else was opened (a file, a URL, another video): a pending switch is dropped.
    void Cancel();
    // The download for (videoId, ticket) finished: true, once, when this stream still plays.
    bool Accept(std::string_view videoId, std::uint64_t ticket);

    bool pending() const { return pending_; }
    const std::string& videoId() const { return videoId_; }

  private:
    std::uint64_t ticket_ = 0;
    bool pending_ = false;
    std::string videoId_;
};

// Where the cached file starts: the stream's position, or the beginning within the first second.
double HybridResumePosition(double streamedSeconds);

}  // namespace corvellum
