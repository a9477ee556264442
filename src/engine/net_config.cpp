// The network settings every URL source is opened with.
#include <algorithm>
#include <mutex>

#include "engine/engine.h"

namespace corvellum::engine {

namespace {

struct NetState {
    std::mutex mutex;
    NetConfig config;
};

NetState& TheNetState() {
    static NetState state;
    return state;
}

}  // namespace

// Each field is clamped before the lock is taken, so readers only ever see values in range: a
// timeoutMs of 50 is stored as 100, and a reconnectWindowMs of -1 as 0.
void SetNetConfig(const NetConfig& config) {
    NetConfig c = config;
    c.timeoutMs = std::clamp(c.timeoutMs, 100, 600000);
    c.bufferMs = std::clamp(c.bufferMs, 100, 60000);
    c.prebufferPercent = std::clamp(c.prebufferPercent, 0, 100);
    c.reconnectWindowMs = std::clamp(c.reconnectWindowMs, 0, 3600000);
    NetState& s = TheNetState();
    std::lock_guard lock(s.mutex);
    s.config = std::move(c);
}

// Returns a copy taken under the lock, so a caller never sees a config that SetNetConfig is
// halfway through writing.
NetConfig GetNetConfig() {
    NetState& s = TheNetState();
    std::lock_guard lock(s.mutex);
    return s.config;
}

}  // namespace corvellum::engine
