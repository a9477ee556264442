// Notifications held back while a window has just come on screen. A screen reader takes in a
// flood of events as a window appears and drops the notifications among them, so what is
// announced then waits until the window has settled, and everything that waited is shown as one
// notification, as one burst of announcements is spoken as one utterance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvellum {

class NoticeHold {
  public:
    static constexpr std::uint64_t kSettleMs = 1500;

    // The window came on screen (first shown, or back from the tray) at nowMs.
    void windowShown(std::uint64_t nowMs) { shownAtMs_ = nowMs; }
    // True when the text must wait; it is joined to what waits already.
    bool hold(std::string_view text, std::uint64_t nowMs);
    // When what waits may be shown; meaningful while waiting() is true.
    std::uint64_t releaseAtMs() const { return shownAtMs_ + kSettleMs; }
    bool waiting() const { return !held_.empty(); }
    // What waited, joined by ", "; empty when nothing did. Nothing waits afterwards.
    std::string take();

  private:
    std::uint64_t shownAtMs_ = 0;
    std::string held_;
};

}  // namespace corvellum
