// The announcer: any thread queues texts, the UI thread drains them into the speech kit. Texts
// queued in one burst are spoken as one utterance joined by ", " instead of cutting each other
// off.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/announcer.h"
#include "common/dispatcher.h"
#include "common/speech_kit.h"

namespace corvellum {

// How one group's announcements reach the user.
enum class Delivery { kSpoken, kTone, kSilent };

// Set on the UI thread before start(); called on the UI thread while draining. Empty hooks
// speak everything.
struct DeliveryHooks {
    std::function<Delivery(AnnouncementGroup)> choose;
    // Once per drained burst for each group that chose a tone.
    std::function<void(AnnouncementGroup)> tone;
    // Every text that was not spoken (toned or silenced), so it can still be looked back on.
    std::function<void(std::string_view)> unspoken;
};

class AnnouncementQueue final : public Announcer {
  public:
    // Both must outlive the queue; after shutDown() neither is touched again, even by drain
    // tasks that are still posted.
    AnnouncementQueue(SpeechKit& kit, Dispatcher& dispatcher);
    ~AnnouncementQueue() override;
    AnnouncementQueue(const AnnouncementQueue&) = delete;
    AnnouncementQueue& operator=(const AnnouncementQueue&) = delete;

    // Accepts announcements from now on; called once the main window exists.
    void start();
    void setDelivery(DeliveryHooks hooks);
    using Announcer::announce;
    // Dropped silently before start() and after shutDown(). Posts one drain per text.
    void announce(std::string_view text, bool interrupt) override;
    // UI thread: speaks everything queued as one utterance; the oldest item's flag governs.
    void drain();
    // Stops speech, refuses further texts and discards what is queued.
    void shutDown();
    bool active() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    Dispatcher& dispatcher_;
};

}  // namespace corvellum
