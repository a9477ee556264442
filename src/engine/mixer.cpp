#include "engine/mixer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace corvellum::engine {

bool Mixer::add(Voice* voice) {
    for (auto& slot : slots_) {
        Voice* expected = nullptr;
        if (slot.compare_exchange_strong(expected, voice)) return true;
    }
    return false;
}

void Mixer::remove(Voice* voice) {
    for (auto& slot : slots_) {
        Voice* expected = voice;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A callback that entered before the slot was cleared may still hold the pointer.
    const std::uint64_t entered = entered_.load();
    while (left_.load() < entered) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Mixer::render(float* out, int frames) {
    entered_.fetch_add(1);
    std::memset(out, 0, sizeof(float) * std::size_t(frames) * kMixChannels);
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (!v || !v->active.load(std::memory_order_acquire)) continue;
        if (!v->consumer.try_lock()) continue;
        const std::size_t got = v->ring.mixInto(out, std::size_t(frames), v->gain.load());
        v->consumer.unlock();
        if (got < std::size_t(frames)) v->starved.store(true, std::memory_order_release);
    }
    left_.fetch_add(1);
}

// Readers of the slots other than the callback count themselves in too, so that remove()
// waits for them before the voice is freed.
std::size_t Mixer::availableFrames() const {
    entered_.fetch_add(1);
    std::size_t least = std::numeric_limits<std::size_t>::max();
    bool any = false;
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (!v || !v->active.load()) continue;
        any = true;
        least = std::min(least, v->ring.size());
    }
    left_.fetch_add(1);
    return any ? least : 0;
}

bool Mixer::anyActive() const {
    entered_.fetch_add(1);
    bool any = false;
    for (auto& slot : slots_) {
        Voice* v = slot.load();
        if (v && v->active.load()) {
            any = true;
            break;
        }
    }
    left_.fetch_add(1);
    return any;
}

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

}  // namespace corvellum::engine
