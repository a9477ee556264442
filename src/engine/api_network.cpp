// URL sources by handle, and the player's opener.
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/registry.h"
#include "engine/url_source.h"

namespace corvellum::engine {

Handle CreateUrlSource(const std::string& url, std::uint32_t flags, const CancelFlag& cancel) {
    auto source = OpenUrlSource(url, flags, GetNetConfig(), cancel);
    if (!source) return 0;
    Entry e;
    e.source = MakeSourceObject(std::move(source));
    return RegisterEntry(std::move(e));
}

Handle CreateUrlSourceAnyFormat(const std::string& url, const CancelFlag& cancel) {
    // FFmpeg probes the first bytes for the format and learns from the answer whether ranges
    // work, so one connection settles what separate attempts per format and mode would.
    return CreateUrlSource(url, kSourceStatus, cancel);
}

bool IsSourceWaiting(Handle source) {
    Entry e;
    if (!FindEntry(source, &e)) return false;
    std::shared_ptr<SourceObject> object = e.source;
    if (e.stream) object = e.stream->source();
    if (!object) return Fail(kErrorHandle);
    std::lock_guard lock(object->mutex);
    return object->source->waiting();
}

}  // namespace corvellum::engine
