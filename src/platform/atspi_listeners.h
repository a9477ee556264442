// Whether a screen reader is running, as the accessibility bus knows it: a client of the AT-SPI
// registry listens for the event that brings a notification to a screen reader (an object
// becoming showing). Orca registers for it; nothing else on a desktop usually does.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvellum {

// True when one of the registered events, as the registry lists them (("Object:StateChanged:
// Showing", "Object:", "object:state-changed" ...), covers an object becoming showing.
bool CoversShowingEvent(const std::vector<std::string>& registeredEvents);

class AtspiScreenReaderProbe {
  public:
    AtspiScreenReaderProbe();
    ~AtspiScreenReaderProbe();
    AtspiScreenReaderProbe(const AtspiScreenReaderProbe&) = delete;
    AtspiScreenReaderProbe& operator=(const AtspiScreenReaderProbe&) = delete;

    // Asks the registry at most once per interval and answers from the last reply in between,
    // so announcing never waits on the bus more than once in a while. False without a bus.
    bool listening();
    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }

  private:
    bool ask();

    struct Bus;  // keeps GIO's header out of ours
    std::unique_ptr<Bus> bus_;
    bool asked_ = false;
    bool answer_ = false;
    std::chrono::steady_clock::time_point askedAt_{};
    std::chrono::milliseconds interval_{std::chrono::seconds(2)};
};

}  // namespace corvellum
