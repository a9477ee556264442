// The stored effect state of sections DSPEffects and DSPParams: which DSP effects are on,
// the impulse-response file, and effect parameters 4..37. Applying them belongs to the
// audio layer, which also owns the parameters' ranges.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace corvellum {

inline constexpr int kDspEffectCount = 8;  // Reverb, Echo, EQ, Compressor, Stereo Width,
                                           // Center Cancel, Convolution, 3D Audio
inline constexpr int kFirstDspParameter = 4;
inline constexpr int kLastDspParameter = 37;
inline constexpr int kDspParameterCount = kLastDspParameter - kFirstDspParameter + 1;

struct DspEffectSettings {
    // Index 0 (Reverb) is never read back: the reverb follows Effects/ReverbAlgorithm.
    std::array<bool, kDspEffectCount> enabled{};
    std::string convolutionIR;
    // By parameter id - 4; empty = not stored, the parameter keeps its default.
    std::array<std::optional<float>, kDspParameterCount> parameters{};
};

// The DSPParams key of an effect parameter id 4..37; empty for any other id.
std::string_view DspParameterKey(int id);
// The DSPEffects key of a DSP effect index 0..7; empty for any other index.
std::string_view DspEffectKey(int index);

DspEffectSettings ReadDspEffectSettings(const IniDocument& doc);
// Reverb is written as 1 exactly when reverbAlgorithm is not 0; parameters without a value
// are left as they are in the file.
void WriteDspEffectSettings(IniDocument& doc, const DspEffectSettings& effects,
                            int reverbAlgorithm);

}  // namespace corvellum
