/*
 * Saves, loads and deletes named effect presets in an ini file through the preset store helpers.
 * Each by-name call is wrapped in a by-position or typed-name version that speaks the outcome.
 * Saving snapshots the switches and parameters 1..37, then rewrites the file in one UpdateIniFile
 * pass that also maintains the name list. Loading sets the playback values first, then runs every
 * id back through SetEffectParameter so that clamping and the ports apply.
 */
#include "audio/effect_presets.h"

#include <algorithm>

#include "common/utf.h"
#include "i18n/translate.h"
#include "settings/ini_file.h"
#include "settings/preset_store.h"

namespace corvellum {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsReserved(char c) {
    return c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']';
}

void Say(EffectParams& fx, const std::string& text) {
    if (fx.announcer) fx.announcer->announce(text, true);
}

// Reads the file again on every call, so the index refers to the list as stored now; a negative
// position or one past the end gives an empty name, which the callers treat as failure.
std::string NameAt(const std::filesystem::path& iniFile, int index) {
    const std::vector<std::string> names = ListPresets(iniFile);
    if (index < 0 || index >= static_cast<int>(names.size())) return {};
    return names[index];
}

}  // namespace

std::string CleanPresetName(std::string_view typed) {
    // Truncation comes before trimming, so a name cut at 127 units can still lose trailing blanks.
    std::string name = TruncateUtf16(typed, kPresetNameMax);
    const auto first = std::find_if_not(name.begin(), name.end(), IsBlank);
    const auto last = std::find_if_not(name.rbegin(), name.rend(), IsBlank).base();
    // For an all-blank name, first ends up past last; this yields empty text instead of an invalid
    // range.
    name = first < last ? std::string(first, last) : std::string();
    // Line breaks, "=" and brackets would split a key line or open a section in the ini text, so
    // each becomes "_".
    std::replace_if(name.begin(), name.end(), IsReserved, '_');
    return name;
}

std::vector<std::string> ListPresets(const std::filesystem::path& iniFile) {
    return ReadPresetNames(LoadIniFile(iniFile));
}

bool SavePreset(const EffectParams& fx, const std::filesystem::path& iniFile,
                std::string_view name) {
    // A name that is not clean would break the section header or the key lines.
    if (name.empty() || CleanPresetName(name) != name) return false;
    PresetValues values;
    for (int i = 0; i < 4; ++i) values.streamEnabled[i] = IsStreamEffectEnabled(fx, i);
    values.pitch = fx.settings->playback.pitch;
    values.tempo = fx.settings->playback.tempo;
    values.rate = fx.settings->playback.rate;
    values.reverbAlgorithm = fx.settings->effects.reverbAlgorithm;
    for (int i = 0; i < 8; ++i) values.dspEnabled[i] = IsDspEffectEnabled(fx, i);
    // Starting at 1 leaves out the volume; pitch, tempo and rate are also copied from Settings
    // above.
    for (int id = 1; id < kEffectParamCount; ++id) {
        values.parameters[id] = EffectParameterValue(fx, id);
    }
    // The section and the list are written in one update, and a listed name is not added twice, so
    // saving again overwrites only the section.
    return UpdateIniFile(iniFile, [&](IniDocument& doc) {
        WritePresetSection(doc, name, values);
        std::vector<std::string> names = ReadPresetNames(doc);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.emplace_back(name);
            WritePresetNames(doc, names);
        }
    });
}

bool LoadPreset(EffectParams& fx, const std::filesystem::path& iniFile, std::string_view name) {
    const std::optional<StoredPreset> preset = ReadPresetSection(LoadIniFile(iniFile), name);
    // An empty result returns before anything is touched.
    if (!preset) return false;

    // Pitch, tempo and rate become current first; Param1..3 below then apply them (clamped),
    // or replace them when present.
    PlaybackSection& p = fx.settings->playback;
    p.pitch = preset->pitch;
    p.tempo = preset->tempo;
    p.rate = preset->rate;

    for (int i = 0; i < 4; ++i) {
        // Switches absent from the section keep their current state.
        if (preset->streamEnabled[i]) SetStreamEffectEnabled(fx, i, *preset->streamEnabled[i]);
    }
    // With no stored algorithm, the current one is passed to the chain again.
    SetReverbAlgorithm(fx, preset->reverbAlgorithm.value_or(fx.settings->effects.reverbAlgorithm));
    for (int i = 1; i < 8; ++i) {
        if (preset->dspEnabled[i]) SetDspEffectEnabled(fx, i, *preset->dspEnabled[i]);
    }
    for (int id = 1; id < kEffectParamCount; ++id) {
        // Because the current value is read first, a missing key sets the same value again; this
        // still clamps it and applies pitch, tempo and rate to a playing stream.
        const float current = EffectParameterValue(fx, id);
        SetEffectParameter(fx, id, preset->parameters[id].value_or(current));
    }
    return true;
}

bool DeletePreset(const std::filesystem::path& iniFile, std::string_view name) {
    bool removed = false;
    const bool written = UpdateIniFile(iniFile, [&](IniDocument& doc) {
        // The section is erased even when the name is not listed, but the result is then false.
        doc.eraseSection(PresetSectionName(name));
        std::vector<std::string> names = ReadPresetNames(doc);
        // remove drops every copy of the name, duplicates included.
        const auto end = std::remove(names.begin(), names.end(), name);
        removed = end != names.end();
        if (removed) {
            names.erase(end, names.end());
            WritePresetNames(doc, names);
        }
    });
    // True only when the write succeeded and the name was listed.
    return written && removed;
}

bool SavePresetAs(EffectParams& fx, const std::filesystem::path& iniFile,
                  std::string_view typedName) {
    const std::string name = CleanPresetName(typedName);
    if (name.empty() || !SavePreset(fx, iniFile, name)) return false;
    // Only the save message passes through Translate; the load and delete texts are spoken as
    // written.
    Say(fx, Translate("Saved preset") + " " + name);
    return true;
}

bool LoadPresetAt(EffectParams& fx, const std::filesystem::path& iniFile, int index) {
    const std::string name = NameAt(iniFile, index);
    if (name.empty() || !LoadPreset(fx, iniFile, name)) return false;
    Say(fx, "Loaded preset " + name);
    return true;
}

bool DeletePresetAt(EffectParams& fx, const std::filesystem::path& iniFile, int index) {
    const std::string name = NameAt(iniFile, index);
    if (name.empty() || !DeletePreset(iniFile, name)) return false;
    Say(fx, "Deleted preset " + name);
    return true;
}

}  // namespace corvellum
