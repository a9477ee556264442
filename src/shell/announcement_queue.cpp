/*
 * Implements the announcer. announce() adds each text, with its interrupt flag and the current
 * AnnouncementGroupScope, to a deque guarded by a mutex, then posts one drain task to the
 * dispatcher. drain() swaps the whole deque out under the lock and delivers it outside the lock,
 * either as one joined utterance or through the delivery hooks. All shared data lives in a State
 * held by shared_ptr, and each posted task holds its own copy, so State lives until the last task
 * has run. Nothing is accepted before start(). After shutDown() the queue is empty and further
 * texts are refused.
 */
#include "shell/announcement_queue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace corvellum {

struct AnnouncementQueue::State {
    struct Item {
        std::string text;
        bool interrupt = false;
        AnnouncementGroup group = AnnouncementGroup::kOther;
    };

    explicit State(SpeechKit& speech) : kit(speech) {}

    SpeechKit& kit;
    mutable std::mutex lock;
    bool active = false;
    std::deque<Item> queue;
    DeliveryHooks delivery;  // UI thread only

    void drain() {
        std::deque<Item> taken;
        {
            std::lock_guard<std::mutex> hold(lock);
            // An empty queue is normal here: announce posts one drain per text, so the first drain
            // of a burst takes every item and the drains after it find nothing.
            if (!active || queue.empty()) return;
            taken.swap(queue);
        }
        // The kit and the hooks may be slow; they are called outside the lock so announcing
        // threads never wait.
        const bool interrupt = taken.front().interrupt;
        std::string joined;
        std::vector<AnnouncementGroup> toned;
        for (const Item& item : taken) {
            Delivery how = Delivery::kSpoken;
            // An item is spoken when its group is kOther or when no choose hook is set, whatever
            // its group.
            if (item.group != AnnouncementGroup::kOther && delivery.choose) {
                how = delivery.choose(item.group);
            }
            if (how == Delivery::kSpoken) {
                if (!joined.empty()) joined += ", ";
                joined += item.text;
                continue;
            }
            if (delivery.unspoken) delivery.unspoken(item.text);
            // Each group gets at most one tone per burst: three toned items of one group add it to
            // toned only once. kSilent items reach only the unspoken hook.
            if (how == Delivery::kTone &&
                std::find(toned.begin(), toned.end(), item.group) == toned.end()) {
                toned.push_back(item.group);
            }
        }
        if (delivery.tone) {
            for (AnnouncementGroup group : toned) delivery.tone(group);
        }
        // When every item was toned or silenced, nothing is said and speech is not stopped, even
        // if the burst asked to interrupt.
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

void AnnouncementQueue::setDelivery(DeliveryHooks hooks) {
    // The hooks are replaced without taking the lock; drain reads them on the UI thread, so this
    // must also run there.
    state_->delivery = std::move(hooks);
}

void AnnouncementQueue::announce(std::string_view text, bool interrupt) {
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (!state_->active) return;
        state_->queue.push_back({std::string(text), interrupt, AnnouncementGroupScope::current()});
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
    // The kit is stopped only on the first shutDown, so the destructor's call after an explicit
    // shutDown leaves speech alone.
    if (wasActive) state_->kit.stopSpeech();
}

bool AnnouncementQueue::active() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->active;
}

}  // namespace corvellum
