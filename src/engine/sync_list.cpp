#include "engine/sync_list.h"

#include <algorithm>
#include <atomic>

namespace corvellum::engine {

std::uint32_t SyncList::add(SyncKind kind, std::function<void()> callback, bool oneTime) {
    // Ids are unique across every list, so a stream can hold its own syncs and its source's.
    static std::atomic<std::uint32_t> next{1};
    const std::uint32_t id = next.fetch_add(1);
    syncs_.push_back(Sync{id, kind, std::move(callback), oneTime});
    return id;
}

bool SyncList::remove(std::uint32_t id) {
    auto it =
        std::find_if(syncs_.begin(), syncs_.end(), [id](const Sync& s) { return s.id == id; });
    if (it == syncs_.end()) return false;
    syncs_.erase(it);
    return true;
}

void SyncList::collect(SyncKind kind, std::vector<std::function<void()>>* out) {
    for (auto& s : syncs_) {
        if (s.kind == kind && s.callback) out->push_back(s.callback);
    }
    std::erase_if(syncs_, [kind](const Sync& s) { return s.kind == kind && s.oneTime; });
}

}  // namespace corvellum::engine
