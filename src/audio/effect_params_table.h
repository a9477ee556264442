// The constant table of the 38 effect parameters: spoken name, unit, range, key step, default,
// the effect group that decides availability, and the settings key.
#pragma once

namespace corvellum {

inline constexpr int kEffectParamCount = 38;

// Groups: stream parameters (0..3 Volume, Pitch, Tempo, Rate) and the DSP effect indexes.
inline constexpr int kGroupStream = -1;

struct EffectParamRow {
    const char* name;  // spoken as is, never translated
    const char* unit;  // appended to the spoken value
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    int group;        // kGroupStream, or the DSP effect index 0..7
    const char* key;  // Playback/<key> for 0..3, DSPParams/<key> for 4..37
};

// Null for ids outside 0..37.
const EffectParamRow* EffectParamRowOf(int id);

}  // namespace corvellum
