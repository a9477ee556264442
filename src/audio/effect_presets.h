// Named effect presets in Corvellum.ini: the list in section Presets and one section
// "Preset_<name>" each. A preset holds pitch, tempo, rate, the stream and DSP effect switches,
// the reverb algorithm and parameters 1..37; never the volume.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "audio/effect_params.h"

namespace corvellum {

inline constexpr std::size_t kPresetNameMax = 127;  // UTF-16 units

// The name as typed, made storable: at most 127 characters, spaces and tabs trimmed at both
// ends, line feed, carriage return, "=", "[" and "]" each turned into "_". May be empty.
std::string CleanPresetName(std::string_view typed);

std::vector<std::string> ListPresets(const std::filesystem::path& iniFile);

// Writes the preset's section and appends a new name to the list. False for a name that is
// empty or not clean, or when the file cannot be written.
bool SavePreset(const EffectParams& fx, const std::filesystem::path& iniFile,
                std::string_view name);
// False, changing nothing, when the preset's section lacks its Pitch key.
bool LoadPreset(EffectParams& fx, const std::filesystem::path& iniFile, std::string_view name);
// Removes the section and the name; false when the name was not in the list.
bool DeletePreset(const std::filesystem::path& iniFile, std::string_view name);

// What the menu and the name dialog call; each speaks its outcome.
// The typed name is cleaned first; a blank one saves and says nothing.
bool SavePresetAs(EffectParams& fx, const std::filesystem::path& iniFile,
                  std::string_view typedName);
// By position in ListPresets; a position beyond the list does nothing.
bool LoadPresetAt(EffectParams& fx, const std::filesystem::path& iniFile, int index);
bool DeletePresetAt(EffectParams& fx, const std::filesystem::path& iniFile, int index);

}  // namespace corvellum
