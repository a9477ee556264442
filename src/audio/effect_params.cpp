/*
 * Keeps the effect parameter values and switches in step with Settings, and pushes each change to
 * whichever port is wired. Ids 0..3 live in the Playback section; the rest live in parameterValues
 * and go to the DSP chain. SetEffectParameter clamps against the table row and
 * EffectParameterMaximum, stores the value, then applies it. EffectParameterValue reads back from
 * the same places. Pitch, tempo and rate reach the stream only while one plays, and tempo and rate
 * only when the source is not live; otherwise only the Settings value changes.
 */
#include "audio/effect_params.h"

#include <cmath>

#include "audio/effect_params_text.h"
#include "audio/tempo_registry.h"

namespace corvellum {

namespace {

// An injected lookup takes the place of the process-wide CurrentTempoProcessor.
TempoProcessor* Processor(EffectParams& fx) {
    return fx.tempo ? fx.tempo() : CurrentTempoProcessor();
}

// A null stream port counts as nothing playing.
bool StreamPlays(const EffectParams& fx) {
    return fx.stream && fx.stream->hasStream();
}

}  // namespace

// The loop starts at 4 because ids 0..3 are taken from Settings below, not from the table
// defaults.
void ResetEffectParameters(EffectParams& fx) {
    for (int id = 4; id < kEffectParamCount; ++id) {
        fx.parameterValues[id] = EffectParamRowOf(id)->defaultValue;
    }
    const PlaybackSection& p = fx.settings->playback;
    fx.parameterValues[0] = p.volume;
    fx.parameterValues[1] = p.pitch;
    fx.parameterValues[2] = p.tempo;
    fx.parameterValues[3] = p.rate;
}

float EffectParameterMaximum(const EffectParams& fx, int id) {
    const EffectParamRow* row = EffectParamRowOf(id);
    if (!row) return 0.0f;
    // Volume's ceiling drops from the table's 4 to 1 unless AllowAmplify is set, so 2.5 is stored
    // as 1.
    if (id == 0 && !fx.settings->playback.allowAmplify) return 1.0f;
    return row->maximum;
}

void SetEffectParameter(EffectParams& fx, int id, float value) {
    const EffectParamRow* row = EffectParamRowOf(id);
    // A value that is not a number would stick: no comparison can clamp it.
    if (!row || std::isnan(value)) return;
    const float hi = EffectParameterMaximum(fx, id);
    // The minimum is applied before the maximum; for Rate, 0.1 becomes 0.25 and 9 becomes 4.
    if (value < row->minimum) value = row->minimum;
    if (value > hi) value = hi;
    fx.parameterValues[id] = value;

    PlaybackSection& p = fx.settings->playback;
    switch (id) {
        case 0:
            p.volume = value;
            // Volume goes only to the chain's volume stage; with no chain yet, only the Settings
            // value changes.
            if (fx.dsp) fx.dsp->setVolume(value);
            return;
        case 1:
            p.pitch = value;
            if (StreamPlays(fx)) {
                // With no processor, or an inactive one, nothing is applied and the value stays
                // only in Settings.
                if (TempoProcessor* tp = Processor(fx); tp && tp->isActive()) tp->setPitch(value);
            }
            return;
        case 2:
            p.tempo = value;
            // A live source keeps its tempo; only the setting changes.
            if (StreamPlays(fx) && !fx.stream->isLive()) {
                if (TempoProcessor* tp = Processor(fx); tp && tp->isActive()) tp->setTempo(value);
            }
            return;
        case 3:
            p.rate = value;
            // Rate is applied as a frequency factor on the stream itself, not through the tempo
            // processor.
            if (StreamPlays(fx) && !fx.stream->isLive()) fx.stream->setRate(value);
            return;
        default:
            if (fx.dsp) fx.dsp->setParameter(id, value);
            return;
    }
}

float EffectParameterValue(const EffectParams& fx, int id) {
    const PlaybackSection& p = fx.settings->playback;
    switch (id) {
        case 0:
            return p.volume;
        case 1:
            return p.pitch;
        case 2:
            return p.tempo;
        case 3:
            return p.rate;
        default:
            // Ids outside 4..37 read as 0 instead of indexing past the array.
            return id > 3 && id < kEffectParamCount ? fx.parameterValues[id] : 0.0f;
    }
}

void AnnounceEffectParameter(EffectParams& fx) {
    // Silent when Speech/Effect is off or no announcer is wired.
    if (!fx.settings->speech.effect || !fx.announcer) return;
    const int id = fx.currentParameter;
    const std::string text = EffectParameterText(id, EffectParameterValue(fx, id));
    // The scope is held across the announce call, so the text goes out under the
    // volume-and-effects group.
    const AnnouncementGroupScope group(AnnouncementGroup::kVolumeAndEffects);
    // Ids outside the table give empty text, and nothing is said.
    if (!text.empty()) fx.announcer->announce(text, true);
}

bool IsStreamEffectEnabled(const EffectParams& fx, int index) {
    const EffectsSection& e = fx.settings->effects;
    switch (index) {
        case 0:
            return e.volume;
        case 1:
            return e.pitch;
        case 2:
            return e.tempo;
        case 3:
            return e.rate;
        default:
            return false;
    }
}

void SetStreamEffectEnabled(EffectParams& fx, int index, bool on) {
    EffectsSection& e = fx.settings->effects;
    // Pointers into the Settings section let one bounds check cover all four flags.
    bool* flags[4] = {&e.volume, &e.pitch, &e.tempo, &e.rate};
    if (index >= 0 && index < 4) *flags[index] = on;
}

bool IsDspEffectEnabled(const EffectParams& fx, int index) {
    // The reverb has no flag of its own: it counts as on for any algorithm above 0.
    if (index == 0) return fx.settings->effects.reverbAlgorithm > 0;
    return index > 0 && index < 8 && fx.dspEffectEnabled[index];
}

void SetDspEffectEnabled(EffectParams& fx, int index, bool on) {
    // Index 0 is refused here; the reverb is switched only through SetReverbAlgorithm.
    if (index < 1 || index >= 8) return;
    fx.dspEffectEnabled[index] = on;
    if (fx.dsp) fx.dsp->setEffectEnabled(index, on);
}

void SetReverbAlgorithm(EffectParams& fx, int algorithm) {
    // Clamps before storing, so 7 becomes 3 and -1 becomes 0 (off).
    if (algorithm < 0) algorithm = 0;
    if (algorithm > 3) algorithm = 3;
    fx.settings->effects.reverbAlgorithm = algorithm;
    if (fx.dsp) fx.dsp->setReverbAlgorithm(algorithm);
}

}  // namespace corvellum
