// The process-wide selected tempo kind and current processor (UI thread only).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "audio/tempo_processor.h"

namespace corvellum {

// Stores the kind; anything outside 0..2 stores 0. Leaves an existing processor alone.
void SelectTempoKind(int kind);
int SelectedTempoKind();
// The current processor, constructed with the selected kind when there is none;
// null only when construction fails.
TempoProcessor* CurrentTempoProcessor();
// Releases and destroys the current processor, if any.
void DiscardTempoProcessor();
// Makes `next` the current processor and hands back the one it replaces, unreleased.
std::unique_ptr<TempoProcessor> ReplaceCurrentTempoProcessor(std::unique_ptr<TempoProcessor> next);

// A new processor of the given kind (0..2), or null.
std::unique_ptr<TempoProcessor> MakeTempoProcessor(int kind);

using TempoProcessorFactory = std::function<std::unique_ptr<TempoProcessor>(int kind)>;
// Replaces how CurrentTempoProcessor constructs processors; an empty factory restores
// MakeTempoProcessor. Lets tests stand in a processor that fails.
void SetTempoProcessorFactory(TempoProcessorFactory factory);

struct TempoStream {
    std::uint32_t stream = 0;  // 0 when no kind could build one
    int kind = 0;              // the kind in use for this stream
};

// Builds the playing stream for a file: the given kind first (a value of the setting
// TempoAlgorithm), then SoundTouch when that fails. Only the kind in use changes; the caller's
// setting is left as it is. With kind 0 the source then belongs to the returned stream.
TempoStream OpenTempoStream(std::uint32_t source, float sampleRate, int kind, float tempo,
                            float pitch);

}  // namespace corvellum
