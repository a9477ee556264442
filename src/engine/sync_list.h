// Syncs set on a stream or source: callbacks run on an engine thread when their event happens.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine.h"

namespace corvellum::engine {

class SyncList {
  public:
    std::uint32_t add(SyncKind kind, std::function<void()> callback, bool oneTime);
    bool remove(std::uint32_t id);
    // Moves the callbacks due for `kind` into `out` (one-time syncs are removed); the caller runs
    // them after releasing its locks.
    void collect(SyncKind kind, std::vector<std::function<void()>>* out);
    void clear() { syncs_.clear(); }

  private:
    struct Sync {
        std::uint32_t id;
        SyncKind kind;
        std::function<void()> callback;
        bool oneTime;
    };
    std::vector<Sync> syncs_;
};

}  // namespace corvellum::engine
