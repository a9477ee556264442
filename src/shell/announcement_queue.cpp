#include "shell/announcement_queue.h"

#include <deque>
#include <mutex>
#include <string>

namespace corvellum {

struct AnnouncementQueue::State {
    struct Item {
        std::string text;
        bool interrupt = false;
    };

    explicit State(SpeechKit& speech) : kit(speech) {}

    SpeechKit& kit;
    mutable std::mutex lock;
    bool active = false;
    std::deque<Item> queue;

    void drain() {
        std::string joined;
        bool interrupt = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!active || queue.empty()) return;
            interrupt = queue.front().interrupt;
            bool first = true;
            for (const Item& item : queue) {
                if (!first) joined += ", ";
                joined += item.text;
                first = false;
            }
            queue.clear();
        }
        // The kit may be slow; it is called outside the lock so announcing threads never wait.
        if (joined.empty()) return;
        if (interrupt) kit.stopSpeech();
        kit.say(joined, interrupt);
    }
};

AnnouncementQueue::AnnouncementQueue(SpeechKit& kit, Dispatcher& dispatcher)
    : state_(std::make_shared<State>(kit)), dispatcher_(dispatcher) {}

AnnouncementQueue::~AnnouncementQueue() {
    shutDown();
}

void AnnouncementQueue::start() {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->active = true;
}

void AnnouncementQueue::announce(std::string_view text, bool interrupt) {
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (!state_->active) return;
        state_->queue.push_back({std::string(text), interrupt});
    }
    // The task keeps the state alive, so a drain that runs after the queue is gone is harmless:
    // it finds the state inactive and returns.
    dispatcher_.post([state = state_] { state->drain(); });
}

void AnnouncementQueue::drain() {
    state_->drain();
}

void AnnouncementQueue::shutDown() {
    bool wasActive = false;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        wasActive = state_->active;
        state_->active = false;
        state_->queue.clear();
    }
    if (wasActive) state_->kit.stopSpeech();
}

bool AnnouncementQueue::active() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->active;
}

}  // namespace corvellum
