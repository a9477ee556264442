/*
 * Maps stored DSP effect state between an IniDocument and DspEffectSettings using two fixed key
 * tables: one on/off flag per effect in section DSPEffects, and one float per parameter id in
 * DSPParams. Parameter ids 4..37 index kParameterKeys at id - 4, so the table's order is the id
 * numbering and must not be rearranged. ReadDspEffectSettings fills a struct from the document and
 * WriteDspEffectSettings puts it back. Values go through the profile-value helpers; the reader
 * looks at the raw text only to check whether a parameter is present.
 */
#include "settings/dsp_effect_settings.h"

#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kEffectsSection = "DSPEffects";
constexpr const char* kParamsSection = "DSPParams";
// Buffer size handed to ReadProfileString when reading the ConvolutionIR path.
constexpr std::size_t kPathBuffer = 260;
// Parameter id 8 is DX8ReverbHFRatio (position 8 - 4 = 4 in kParameterKeys). It alone is written
// with three decimals instead of two.
constexpr int kHfRatioId = 8;

// Ordered by effect index: kEffectKeys[i] is the key of enabled[i], so the order must match the
// effect numbering.
constexpr std::array<const char*, kDspEffectCount> kEffectKeys = {
    "Reverb",      "Echo",         "EQ",          "Compressor",
    "StereoWidth", "CenterCancel", "Convolution", "SpatialAudio"};

// Position p holds the key of parameter id p + 4. For example, id 4 is ReverbMix and id 37
// (position 33) is SpatialZ. The size is fixed by kDspParameterCount, so an extra name fails to
// compile.
constexpr std::array<const char*, kDspParameterCount> kParameterKeys = {"ReverbMix",
                                                                        "ReverbRoom",
                                                                        "ReverbDamp",
                                                                        "DX8ReverbTime",
                                                                        "DX8ReverbHFRatio",
                                                                        "DX8ReverbMix",
                                                                        "I3DL2Room",
                                                                        "I3DL2DecayTime",
                                                                        "I3DL2Diffusion",
                                                                        "I3DL2Density",
                                                                        "EchoDelay",
                                                                        "EchoFeedback",
                                                                        "EchoMix",
                                                                        "EQPreamp",
                                                                        "EQBass",
                                                                        "EQMid",
                                                                        "EQTreble",
                                                                        "CompThreshold",
                                                                        "CompRatio",
                                                                        "CompAttack",
                                                                        "CompRelease",
                                                                        "CompGain",
                                                                        "StereoWidth",
                                                                        "CenterCancel",
                                                                        "ConvolutionMix",
                                                                        "ConvolutionGain",
                                                                        "SpatialBlend",
                                                                        "SpatialWidth",
                                                                        "SpatialRotation",
                                                                        "SpatialMode",
                                                                        "SpatialRearCenter",
                                                                        "SpatialX",
                                                                        "SpatialY",
                                                                        "SpatialZ"};

}  // namespace

std::string_view DspParameterKey(int id) {
    // The bounds check comes before indexing, so ids such as 3 or 38 give an empty view rather
    // than reading outside the table.
    if (id < kFirstDspParameter || id > kLastDspParameter) return {};
    return kParameterKeys[id - kFirstDspParameter];
}

std::string_view DspEffectKey(int index) {
    if (index < 0 || index >= kDspEffectCount) return {};
    return kEffectKeys[index];
}

DspEffectSettings ReadDspEffectSettings(const IniDocument& doc) {
    DspEffectSettings out;
    // Starts at 1, so enabled[0] keeps its default false after reading.
    for (int i = 1; i < kDspEffectCount; ++i) {
        out.enabled[i] = ReadProfileBool(doc, kEffectsSection, kEffectKeys[i], false);
    }
    out.convolutionIR = ReadProfileString(doc, kEffectsSection, "ConvolutionIR", "", kPathBuffer);
    for (int id = kFirstDspParameter; id <= kLastDspParameter; ++id) {
        // Presence is checked first so that a missing or empty value leaves the optional empty,
        // instead of storing whatever ReadProfileFloat returns for an absent key.
        const std::string* text = doc.find(kParamsSection, DspParameterKey(id));
        if (text && !text->empty()) {
            out.parameters[id - kFirstDspParameter] =
                static_cast<float>(ReadProfileFloat(doc, kParamsSection, DspParameterKey(id), ""));
        }
    }
    return out;
}

void WriteDspEffectSettings(IniDocument& doc, const DspEffectSettings& effects,
                            int reverbAlgorithm) {
    // The Reverb flag comes from the caller's algorithm, not from effects.enabled[0]. For example,
    // algorithm 2 writes true and algorithm 0 writes false.
    WriteProfileBool(doc, kEffectsSection, kEffectKeys[0], reverbAlgorithm != 0);
    for (int i = 1; i < kDspEffectCount; ++i) {
        WriteProfileBool(doc, kEffectsSection, kEffectKeys[i], effects.enabled[i]);
    }
    WriteProfileString(doc, kEffectsSection, "ConvolutionIR", effects.convolutionIR);
    for (int id = kFirstDspParameter; id <= kLastDspParameter; ++id) {
        const auto& value = effects.parameters[id - kFirstDspParameter];
        // An empty optional writes nothing, so a value already in the file stays untouched.
        if (!value) continue;
        WriteProfileFloat(doc, kParamsSection, DspParameterKey(id), *value,
                          id == kHfRatioId ? 3 : 2);
    }
}

}  // namespace corvellum
