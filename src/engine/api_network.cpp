// URL sources by handle, and the player's sequence of opening attempts.
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/registry.h"
#include "engine/url_source.h"

namespace corvellum::engine {

Handle CreateUrlSource(const std::string& url, std::uint32_t flags) {
    auto source = OpenUrlSource(url, flags, GetNetConfig());
    if (!source) return 0;
    Entry e;
    e.source = MakeSourceObject(std::move(source));
    return RegisterEntry(std::move(e));
}

Handle CreateUrlSourceAnyFormat(const std::string& url) {
    const std::uint32_t attempts[] = {
        kSourceStatus | kSourceAac,
        kSourceStatus,
        kSourceStatus | kSourceBlock | kSourceAac,
        kSourceStatus | kSourceBlock,
    };
    for (std::uint32_t flags : attempts) {
        if (Handle h = CreateUrlSource(url, flags)) return h;
        const int error = LastError();
        // Only the format can differ between attempts; a server that cannot be reached would
        // cost a full time-out per attempt.
        if (error == kErrorFileOpen || error == kErrorTimeout || error == kErrorSsl ||
            error == kErrorNoNet || error == kErrorMem) {
            return 0;
        }
    }
    return 0;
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
