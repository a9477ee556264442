// The effect presets popup menu: load, delete, or save the current effects as a new preset.
#pragma once

#include <wx/window.h>

#include <filesystem>

#include "audio/effect_params.h"

namespace corvellum {

// Menu commands: 7000 + i loads preset i, 7100 + i deletes it, 7200 saves a new one.
inline constexpr int kPresetLoadCommand = 7000;
inline constexpr int kPresetDeleteCommand = 7100;
inline constexpr int kPresetSaveCommand = 7200;
inline constexpr int kPresetMenuMax = 100;

// Shows the menu over window (at the mouse when it lies inside the window) and carries out the
// choice; each outcome is spoken through fx's announcer.
void ShowPresetMenu(wxWindow* window, EffectParams& fx, const std::filesystem::path& iniFile);

}  // namespace corvellum
