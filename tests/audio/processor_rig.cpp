/*
 * Names each processor variant and builds a Rig around one of three tempo processor classes.
 * MakeRig applies tempo, pitch and rate, then attaches the processor to the source with that
 * variant's options. It keeps attach's result and a render callback that reaches the processor
 * through a raw pointer. The Rig owns the processor, so the callback works only while
 * rig.processor still holds it. The variants that share a class differ in one option:
 * nonlinearSpeedup for Speedy, preset for Signalsmith.
 */
#include "processor_rig.h"

#include "audio/signalsmith_processor.h"
#include "audio/soundtouch_processor.h"
#include "audio/speedy_processor.h"

namespace corvellum::test {

std::string VariantName(Variant variant) {
    switch (variant) {
        case Variant::kSoundTouch:
            return "SoundTouch";
        case Variant::kSpeedyLinear:
            return "SpeedyLinear";
        case Variant::kSpeedyNonlinear:
            return "SpeedyNonlinear";
        case Variant::kSignalsmith:
            return "Signalsmith";
        case Variant::kSignalsmithCheaper:
            return "SignalsmithCheaper";
    }
    // Reached only for a value outside the listed enumerators.
    return "Unknown";
}

Rig MakeRig(Variant variant, TempoSource source, float tempo, float pitch, float rate,
            const TempoOptions& options) {
    Rig rig;
    const auto sampleRate = static_cast<float>(source.sampleRate);
    // Settings go in before attach on every branch, so each processor attaches with them already
    // in place.
    auto prepare = [&](TempoProcessor& p) {
        p.setTempo(tempo);
        p.setPitch(pitch);
        p.setRate(rate);
    };
    switch (variant) {
        case Variant::kSoundTouch: {
            auto p = std::make_unique<SoundTouchProcessor>();
            prepare(*p);
            rig.attached = p->attach(source, sampleRate, options.soundTouch);
            // Moving the unique_ptr into rig.processor does not move the object, so the captured
            // pointer stays valid.
            rig.render = [raw = p.get()](float* out, int frames) {
                return raw->render(out, frames);
            };
            rig.processor = std::move(p);
            break;
        }
        case Variant::kSpeedyLinear:
        case Variant::kSpeedyNonlinear: {
            auto p = std::make_unique<SpeedyProcessor>();
            prepare(*p);
            // The caller's options are copied and only the variant's flag changes.
            SpeedyOptions speedy = options.speedy;
            speedy.nonlinearSpeedup = variant == Variant::kSpeedyNonlinear;
            rig.attached = p->attach(source, sampleRate, speedy);
            rig.render = [raw = p.get()](float* out, int frames) {
                return raw->render(out, frames);
            };
            rig.processor = std::move(p);
            break;
        }
        case Variant::kSignalsmith:
        case Variant::kSignalsmithCheaper: {
            auto p = std::make_unique<SignalsmithProcessor>();
            prepare(*p);
            SignalsmithOptions signalsmith = options.signalsmith;
            // Preset 1 for the cheaper variant, 0 for the other.
            signalsmith.preset = variant == Variant::kSignalsmithCheaper ? 1 : 0;
            rig.attached = p->attach(source, sampleRate, signalsmith);
            rig.render = [raw = p.get()](float* out, int frames) {
                return raw->render(out, frames);
            };
            rig.processor = std::move(p);
            break;
        }
    }
    // A variant outside the switch yields a Rig with no processor and no render callback.
    return rig;
}

}  // namespace corvellum::test
