/*
 * Implements the keyboard operations over the effect parameters. AvailableEffectParameters builds
 * the cycling list: stream ids 0..3 when they are switched into cycling, reverb ids 4..13 only for
 * the selected algorithm's group, and later ids when their DSP group is enabled. Selection moves
 * within that list. The adjust, reset and range-end keys share AdjustTarget, which replaces a
 * current id that is no longer listed and refuses ids 2 and 3 on live streams. They then set the
 * value and announce it, and all speech goes out in the volume-and-effects announcement group.
 */
#include "audio/effect_cycle.h"

#include <algorithm>

#include "audio/effect_params_text.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

// The ratio of one equal-tempered semitone: the twelfth root of 2.
constexpr float kSemitone = 1.0594631f;

void Say(EffectParams& fx, const std::string& text) {
    const AnnouncementGroupScope group(AnnouncementGroup::kVolumeAndEffects);
    // Nothing is spoken when there is no announcer or the text is empty.
    if (fx.announcer && !text.empty()) fx.announcer->announce(text, true);
}

// The shared start of the adjusting keys: the id to act on, or -1 when nothing may change.
int AdjustTarget(EffectParams& fx) {
    const std::vector<int> ids = AvailableEffectParameters(fx);
    if (ids.empty()) return -1;
    if (std::find(ids.begin(), ids.end(), fx.currentParameter) == ids.end()) {
        // When the current id's group has been switched off, the keys act on the first available
        // id instead.
        fx.currentParameter = ids.front();
    }
    const int id = fx.currentParameter;
    // Ids 2 and 3 cannot change while a live stream is playing.
    if ((id == 2 || id == 3) && fx.stream && fx.stream->hasStream() && fx.stream->isLive()) {
        Say(fx, Translate("Not available for live streams"));
        return -1;
    }
    return id;
}

void SetAndAnnounce(EffectParams& fx, int id, float value) {
    SetEffectParameter(fx, id, value);
    AnnounceEffectParameter(fx);
}

}  // namespace

std::vector<int> AvailableEffectParameters(const EffectParams& fx) {
    std::vector<int> ids;
    const int reverb = fx.settings->effects.reverbAlgorithm;
    for (int id = 0; id < kEffectParamCount; ++id) {
        if (id < 4) {
            if (IsStreamEffectEnabled(fx, id)) ids.push_back(id);
        } else if (id <= 13) {
            // Ids 4..6 belong to algorithm 1, 7..9 to algorithm 2 and 10..13 to algorithm 3,
            // matching the values of reverbAlgorithm.
            const int algorithm = id <= 6 ? 1 : (id <= 9 ? 2 : 3);
            if (reverb == algorithm) ids.push_back(id);
        } else if (IsDspEffectEnabled(fx, EffectParamRowOf(id)->group)) {
            ids.push_back(id);
        }
    }
    return ids;
}

void SelectEffectParameter(EffectParams& fx, int direction) {
    const std::vector<int> ids = AvailableEffectParameters(fx);
    if (ids.empty()) {
        Say(fx, Translate("No parameters available"));
        return;
    }
    const auto it = std::find(ids.begin(), ids.end(), fx.currentParameter);
    int position = 0;
    if (it != ids.end()) {
        // A current id that is not listed starts from position 0. The clamp keeps repeated presses
        // at the end of the list instead of wrapping.
        position = std::clamp(static_cast<int>(it - ids.begin()) + direction, 0,
                              static_cast<int>(ids.size()) - 1);
    }
    fx.currentParameter = ids[position];
    AnnounceEffectParameter(fx);
}

void AdjustEffectParameter(EffectParams& fx, int direction) {
    const int id = AdjustTarget(fx);
    if (id < 0) return;
    const EffectParamRow& row = *EffectParamRowOf(id);
    const float lo = row.minimum;
    const float hi = EffectParameterMaximum(fx, id);
    // Id 0 moves by the playback volume step from the settings instead of the table step.
    const float step = id == 0 ? fx.settings->playback.volumeStep : row.step;
    float v = EffectParameterValue(fx, id);

    if (id == 3 && fx.settings->effects.rateStepMode == 1) {
        // In semitone mode a rate of 1.0 goes up to 1.0594631 or down to about 0.9439, then is
        // clamped to the range.
        v = direction > 0 ? v * kSemitone : v / kSemitone;
        v = std::clamp(v, lo, hi);
    } else {
        v += static_cast<float>(direction) * step;
        // Id 32 wraps around with a period of hi - lo. For example, with a range of 0..10 and a
        // step of 3, 9 + 3 = 12 becomes 2.
        if (id == 32) {
            while (v > hi) v -= hi - lo;
            while (v < lo) v += hi - lo;
        } else if (id == 33 || id == 34) {
            // Ids 33 and 34 wrap with a period one step longer than the range, so stepping past hi
            // lands on lo. With a range of 0..1 and a step of 1, 1 + 1 = 2 becomes 0.
            const float period = hi - lo + step;
            while (v > hi) v -= period;
            while (v < lo) v += period;
        } else {
            v = std::clamp(v, lo, hi);
        }
    }
    SetAndAnnounce(fx, id, v);
}

void ResetEffectParameter(EffectParams& fx) {
    const int id = AdjustTarget(fx);
    // Resets to the table default.
    if (id >= 0) SetAndAnnounce(fx, id, EffectParamRowOf(id)->defaultValue);
}

void SetEffectParameterToMinimum(EffectParams& fx) {
    const int id = AdjustTarget(fx);
    if (id >= 0) SetAndAnnounce(fx, id, EffectParamRowOf(id)->minimum);
}

void SetEffectParameterToMaximum(EffectParams& fx) {
    const int id = AdjustTarget(fx);
    // The upper end comes from EffectParameterMaximum, which is given fx, rather than from the
    // table row.
    if (id >= 0) SetAndAnnounce(fx, id, EffectParameterMaximum(fx, id));
}

void ToggleStreamEffect(EffectParams& fx, int index) {
    // Only indices 0..3 are accepted.
    if (index < 0 || index >= 4) return;
    const bool on = !IsStreamEffectEnabled(fx, index);
    SetStreamEffectEnabled(fx, index, on);
    Say(fx, StreamEffectToggleText(index, on));
}

void ToggleDspEffect(EffectParams& fx, int index) {
    if (index == 0) {
        // Steps through 0, 1, 2, 3 and back to 0.
        SetReverbAlgorithm(fx, (fx.settings->effects.reverbAlgorithm + 1) % 4);
        Say(fx, ReverbAlgorithmText(fx.settings->effects.reverbAlgorithm));
        return;
    }
    // Only indices 1..7 are accepted here.
    if (index < 1 || index >= 8) return;
    const bool on = !IsDspEffectEnabled(fx, index);
    SetDspEffectEnabled(fx, index, on);
    Say(fx, DspEffectToggleText(index, on));
}

}  // namespace corvellum
