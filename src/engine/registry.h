// The table of live handles. Handles are never reused, so a stale one is always an error.
#pragma once

#include <memory>
#include <vector>

#include "engine/encoder.h"
#include "engine/engine.h"
#include "engine/sound_font.h"
#include "engine/source.h"
#include "engine/stream.h"

namespace corvellum::engine {

struct Entry {
    std::shared_ptr<SourceObject> source;
    std::shared_ptr<Stream> stream;
    std::shared_ptr<Encoder> encoder;
    std::shared_ptr<SoundFont> font;
};

Handle RegisterEntry(Entry entry);
// False with kErrorHandle when the handle is not live.
bool FindEntry(Handle handle, Entry* entry);
bool RemoveEntry(Handle handle, Entry* entry);
std::vector<std::shared_ptr<Stream>> LiveStreams();

}  // namespace corvellum::engine
