// Work that must wait while a message box is on screen. A box runs its own event loop, so a
// hand-off from another instance can arrive in the middle of the code that showed it (an open
// that failed, with the playlist model busy); started there it would be refused or be overtaken
// by the failed open's own continuation. Such work waits here and runs once the last box closes.
#pragma once

#include <functional>
#include <vector>

namespace corvellum {

class ModalGate {
  public:
    using Work = std::function<void()>;

    // A box opens (boxes may nest).
    void enter() { ++depth_; }
    // A box closed; when it was the last one, hands back the waiting work, oldest first, for the
    // caller to run once the code that showed the box has returned.
    std::vector<Work> leave();

    bool busy() const { return depth_ > 0; }

    // Runs work now when no box is shown, else keeps it for the last box's close. True when it
    // ran now.
    bool runOrDefer(Work work);

  private:
    int depth_ = 0;
    std::vector<Work> waiting_;
};

}  // namespace corvellum
