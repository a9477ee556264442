/*
 * Keeps secrets in a map held by the object, keyed by name; each call first checks available_, so
 * an unavailable store finds nothing and refuses every store and remove.
 */
#include "settings/secret_store.h"

namespace corvellum {

std::optional<std::string> MemorySecretStore::lookup(std::string_view name) {
    if (!available_) return std::nullopt;
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

bool MemorySecretStore::store(std::string_view name, std::string_view secret) {
    if (!available_) return false;
    secrets_.insert_or_assign(std::string(name), std::string(secret));
    return true;
}

bool MemorySecretStore::remove(std::string_view name) {
    if (!available_) return false;
    auto it = secrets_.find(name);
    if (it != secrets_.end()) secrets_.erase(it);
    return true;
}

}  // namespace corvellum
