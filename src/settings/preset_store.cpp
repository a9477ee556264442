/*
 * Saves and reads effect presets in an IniDocument: a name list in the Presets section and one
 * Preset_<name> section per preset. The list and the sections are written by separate calls, so a
 * caller keeps them in step. Reading turns a missing or empty key into an empty optional, so the
 * caller keeps its current setting, while pitch, tempo and rate fall back to 0, 0 and 1.
 */
#include "settings/preset_store.h"

#include <algorithm>

#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kListSection = "Presets";
constexpr std::size_t kNameBuffer = 128;
constexpr std::size_t kParamBuffer = 64;

std::string Numbered(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

}  // namespace

std::string PresetSectionName(std::string_view name) {
    return "Preset_" + std::string(name);
}

std::vector<std::string> ReadPresetNames(const IniDocument& doc) {
    std::vector<std::string> names;
    std::int32_t count = ReadProfileInt(doc, kListSection, "Count", 0);
    // Count bounds which Name keys are read; names are cut to a 128 buffer and empty ones dropped,
    // so positions in the result can differ from the numbers in the keys.
    for (const auto& [index, value] : NumberedEntries(doc, kListSection, "Name", count)) {
        std::string name = CutProfileString(value, kNameBuffer);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

void WritePresetNames(IniDocument& doc, const std::vector<std::string>& names) {
    std::int32_t oldCount = ReadProfileInt(doc, kListSection, "Count", 0);
    for (const auto& entry : NumberedEntries(doc, kListSection, "Name", oldCount)) {
        // Only Name keys below the old Count are found and erased before the new ones are written.
        doc.erase(kListSection, Numbered("Name", entry.first));
    }
    WriteProfileInt(doc, kListSection, "Count", static_cast<std::int64_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        doc.set(kListSection, Numbered("Name", static_cast<int>(i)), names[i]);
    }
}

void WritePresetSection(IniDocument& doc, std::string_view name, const PresetValues& values) {
    std::string section = PresetSectionName(name);
    // StreamEnabled0..3, DSPEnabled0..7 and Param1..Param37 are written, never parameters[0]; four
    // decimals for pitch, tempo and rate, six for parameters.
    for (int i = 0; i < 4; ++i) {
        WriteProfileBool(doc, section, Numbered("StreamEnabled", i), values.streamEnabled[i]);
    }
    WriteProfileFloat(doc, section, "Pitch", values.pitch, 4);
    WriteProfileFloat(doc, section, "Tempo", values.tempo, 4);
    WriteProfileFloat(doc, section, "Rate", values.rate, 4);
    WriteProfileInt(doc, section, "ReverbAlgorithm", values.reverbAlgorithm);
    for (int i = 0; i < 8; ++i) {
        WriteProfileBool(doc, section, Numbered("DSPEnabled", i), values.dspEnabled[i]);
    }
    for (int id = 1; id < kEffectParameterCount; ++id) {
        WriteProfileFloat(doc, section, Numbered("Param", id), values.parameters[id], 6);
    }
}

std::optional<StoredPreset> ReadPresetSection(const IniDocument& doc, std::string_view name) {
    std::string section = PresetSectionName(name);
    // WritePresetSection always writes Pitch, so its absence marks a missing preset.
    if (!doc.find(section, "Pitch")) return std::nullopt;
    StoredPreset p;
    p.pitch = static_cast<float>(ReadProfileFloat(doc, section, "Pitch", "0"));
    p.tempo = static_cast<float>(ReadProfileFloat(doc, section, "Tempo", "0"));
    p.rate = static_cast<float>(ReadProfileFloat(doc, section, "Rate", "1"));
    auto optionalBool = [&](const std::string& key) -> std::optional<bool> {
        const std::string* v = doc.find(section, key);
        if (!v || v->empty()) return std::nullopt;
        // The text is parsed as an integer: "1" or "2" gives true, "0" or a non-number gives
        // false.
        return ParseProfileInt(*v) != 0;
    };
    for (int i = 0; i < 4; ++i) p.streamEnabled[i] = optionalBool(Numbered("StreamEnabled", i));
    if (const std::string* v = doc.find(section, "ReverbAlgorithm"); v && !v->empty()) {
        // "7" reads as 3 and "-2" as 0.
        p.reverbAlgorithm = std::clamp(ParseProfileInt(*v), 0, 3);
    }
    // Starting at 1 leaves dspEnabled[0] empty.
    for (int i = 1; i < 8; ++i) p.dspEnabled[i] = optionalBool(Numbered("DSPEnabled", i));
    for (int id = 1; id < kEffectParameterCount; ++id) {
        const std::string* v = doc.find(section, Numbered("Param", id));
        if (!v) continue;
        std::string text = CutProfileString(*v, kParamBuffer);
        // A value empty after cutting leaves the parameter unset; non-numeric text parses to 0.
        if (!text.empty()) p.parameters[id] = static_cast<float>(ParseAtof(text));
    }
    return p;
}

}  // namespace corvellum
