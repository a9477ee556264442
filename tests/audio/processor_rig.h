// Builds a tempo processor of each kind over an in-memory source and renders through its
// stream procedure, as the engine would, without an output device.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/tempo_options.h"
#include "audio/tempo_processor.h"
#include "audio/tempo_source.h"

namespace corvellum::test {

enum class Variant {
    kSoundTouch,
    kSpeedyLinear,
    kSpeedyNonlinear,
    kSignalsmith,
    kSignalsmithCheaper
};

std::string VariantName(Variant variant);

struct Rig {
    std::unique_ptr<TempoProcessor> processor;
    std::function<int(float*, int)> render;
    bool attached = false;
};

// Tempo, pitch and rate are set before the processor is attached, as the player does.
Rig MakeRig(Variant variant, TempoSource source, float tempo = 0.0f, float pitch = 0.0f,
            float rate = 1.0f, const TempoOptions& options = {});

}  // namespace corvellum::test
