/*
 * Keeps one process-wide copy of the tempo options behind a mutex; both the setter and the getter
 * copy the whole struct while holding it.
 */
#include "audio/tempo_options.h"

#include <mutex>

namespace corvellum {
namespace {
std::mutex gOptionsLock;
TempoOptions gOptions;
}  // namespace

void SetTempoOptions(const TempoOptions& options) {
    std::lock_guard lock(gOptionsLock);
    gOptions = options;
}

TempoOptions GetTempoOptions() {
    std::lock_guard lock(gOptionsLock);
    return gOptions;
}

}  // namespace corvellum
