/*
 * Holds one process-wide table, under one mutex, that maps handles to entries of shared pointers.
 * Handles come from a counter that only grows. Lookup copies an entry out, and removal moves it
 * out and erases it; both fail with kErrorHandle for an unknown handle. LiveStreams takes a
 * snapshot of the streams so callers can work on them without holding the table lock.
 */
#include "engine/registry.h"

#include <mutex>
#include <unordered_map>

#include "engine/errors.h"

namespace corvellum::engine {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<Handle, Entry> entries;
    Handle next = 1;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

Handle RegisterEntry(Entry entry) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    Handle h = t.next++;
    if (h == 0) h = t.next++;  // after a wrap, 0 stays "none"
    t.entries.emplace(h, std::move(entry));
    return h;
}

bool FindEntry(Handle handle, Entry* entry) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return Fail(kErrorHandle);
    *entry = it->second;
    return true;
}

bool RemoveEntry(Handle handle, Entry* entry) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return Fail(kErrorHandle);
    *entry = std::move(it->second);
    t.entries.erase(it);
    return true;
}

// The copied pointers keep each stream alive until the caller drops them, even if its handle is
// removed in the meantime.
std::vector<std::shared_ptr<Stream>> LiveStreams() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    std::vector<std::shared_ptr<Stream>> out;
    for (auto& [h, e] : t.entries) {
        if (e.stream) out.push_back(e.stream);
    }
    return out;
}

}  // namespace corvellum::engine
