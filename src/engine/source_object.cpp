#include "engine/source.h"

namespace corvellum::engine {

std::shared_ptr<SourceObject> MakeSourceObject(std::unique_ptr<Source> source) {
    auto object = std::make_shared<SourceObject>();
    // The notifier holds the syncs only, not the object: the source never keeps itself alive.
    std::weak_ptr<SourceSyncs> syncs = object->syncs;
    source->setNotifier([syncs](SyncKind kind) {
        if (auto s = syncs.lock()) s->fire(kind);
    });
    object->source = std::move(source);
    return object;
}

}  // namespace corvellum::engine
