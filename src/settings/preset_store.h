// Stored effect presets: the name list in section Presets and one section
// "Preset_<name>" per preset. What loading a preset does belongs to the audio layer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_document.h"

namespace corvellum {

inline constexpr int kEffectParameterCount = 38;

// What a preset holds when saved.
struct PresetValues {
    std::array<bool, 4> streamEnabled{};  // Volume, Pitch, Tempo, Rate
    float pitch = 0.0f;
    float tempo = 0.0f;
    float rate = 1.0f;
    int reverbAlgorithm = 0;
    std::array<bool, 8> dspEnabled{};
    std::array<float, kEffectParameterCount> parameters{};  // ids 1..37 are stored
};

// A preset as read back; an empty optional means "keep the current value".
struct StoredPreset {
    float pitch = 0.0f;
    float tempo = 0.0f;
    float rate = 1.0f;
    std::array<std::optional<bool>, 4> streamEnabled{};
    std::optional<int> reverbAlgorithm;               // clamped to 0..3
    std::array<std::optional<bool>, 8> dspEnabled{};  // index 0 is never read back
    std::array<std::optional<float>, kEffectParameterCount> parameters{};  // ids 1..37
};

std::string PresetSectionName(std::string_view name);

// Non-empty names in list order.
std::vector<std::string> ReadPresetNames(const IniDocument& doc);
// Removes the old Name keys, then writes Count and Name0.. from the list.
void WritePresetNames(IniDocument& doc, const std::vector<std::string>& names);

void WritePresetSection(IniDocument& doc, std::string_view name, const PresetValues& values);
// Empty when the preset's section has no Pitch key (a missing preset).
std::optional<StoredPreset> ReadPresetSection(const IniDocument& doc, std::string_view name);

}  // namespace corvellum
