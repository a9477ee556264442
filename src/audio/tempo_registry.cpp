/*
 * Holds the selected tempo kind, the current processor and an optional factory as process globals,
 * with no lock. CurrentTempoProcessor builds a processor lazily from the factory or from
 * MakeTempoProcessor, and DiscardTempoProcessor releases and destroys it. OpenTempoStream chains
 * these steps: select, discard, rebuild, set tempo and pitch, then create, with SoundTouch as the
 * fallback.
 */
#include "audio/tempo_registry.h"

#include "audio/signalsmith_processor.h"
#include "audio/soundtouch_processor.h"
#include "audio/speedy_processor.h"

namespace corvellum {
namespace {
int gSelectedKind = kTempoSoundTouch;
std::unique_ptr<TempoProcessor> gCurrent;
TempoProcessorFactory gFactory;
}  // namespace

void SelectTempoKind(int kind) {
    // Example: 7 or -1 stores 0, which is kTempoSoundTouch.
    gSelectedKind = (kind >= kTempoSoundTouch && kind <= kTempoSignalsmith) ? kind : 0;
}

int SelectedTempoKind() {
    return gSelectedKind;
}

std::unique_ptr<TempoProcessor> MakeTempoProcessor(int kind) {
    // Allocation failure must not escape to the caller, which only tests for null.
    try {
        switch (kind) {
            case kTempoSoundTouch:
                return std::make_unique<SoundTouchProcessor>();
            case kTempoSpeedy:
                return std::make_unique<SpeedyProcessor>();
            case kTempoSignalsmith:
                return std::make_unique<SignalsmithProcessor>();
            default:
                return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

TempoProcessor* CurrentTempoProcessor() {
    // A null result leaves gCurrent empty, so the next call tries to build again.
    if (!gCurrent)
        gCurrent = gFactory ? gFactory(gSelectedKind) : MakeTempoProcessor(gSelectedKind);
    return gCurrent.get();
}

void DiscardTempoProcessor() {
    if (!gCurrent) return;
    gCurrent->release();
    gCurrent.reset();
}

std::unique_ptr<TempoProcessor> ReplaceCurrentTempoProcessor(std::unique_ptr<TempoProcessor> next) {
    std::swap(gCurrent, next);
    return next;
}

void SetTempoProcessorFactory(TempoProcessorFactory factory) {
    gFactory = std::move(factory);
}

TempoStream OpenTempoStream(std::uint32_t source, float sampleRate, int kind, float tempo,
                            float pitch) {
    // Each attempt discards the current processor even when the kind is the same, so it starts
    // from a fresh object.
    auto attempt = [&](int k) -> TempoStream {
        SelectTempoKind(k);
        DiscardTempoProcessor();
        TempoProcessor* processor = CurrentTempoProcessor();
        if (!processor) return {};
        processor->setTempo(tempo);
        processor->setPitch(pitch);
        return {processor->create(source, sampleRate), processor->kind()};
    };
    TempoStream result = attempt(kind);
    // Example: a failing kind 2 selects kind 0 and tries again; a failing kind 0 is not retried.
    // The fallback kind stays selected for later calls.
    if (result.stream == 0 && SelectedTempoKind() != kTempoSoundTouch) {
        result = attempt(kTempoSoundTouch);
    }
    // When every attempt fails, kind reports the last kind selected, which is 0 after a fallback.
    if (result.stream == 0) result.kind = SelectedTempoKind();
    return result;
}

}  // namespace corvellum
