// Loading and saving the Settings record: where Corvellum.ini lies, every key with its
// default and the clamp applied on reading, and the order keys are written in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings/dsp_effect_settings.h"
#include "settings/ini_document.h"
#include "settings/secret_store.h"
#include "settings/settings.h"

namespace corvellum {

// UserFilesFolder()/"Corvellum.ini"; every reader and writer of the file uses it.
std::filesystem::path SettingsPath();

// The main sections with defaults and clamps. No side effects: the API key and the
// interface language are left as stored (the key's plain value, if any; the raw code).
Settings ReadSettings(const IniDocument& doc);
// Every key of the main sections and of DSPEffects, DSPParams, RecentFiles, Video, YouTube
// and General, except the API key, which never goes to the file.
void WriteSettings(IniDocument& doc, const Settings& settings, const DspEffectSettings& effects,
                   const std::vector<std::string>& recentFiles);

// ReadSettings from the file, then the API key from the secret store (or the file's plain
// value) and the interface language applied through the string table. A missing or unreadable
// file gives the defaults.
Settings LoadSettings(const std::filesystem::path& file, SecretStore& secrets);
Settings LoadSettings();

// Writes all keys in one atomic replacement of the file, and the API key to the secret store.
// False when the file could not be written (the previous file is then intact).
bool SaveSettings(const std::filesystem::path& file, const Settings& settings,
                  const DspEffectSettings& effects, const std::vector<std::string>& recentFiles,
                  SecretStore& secrets);
bool SaveSettings(const Settings& settings, const DspEffectSettings& effects,
                  const std::vector<std::string>& recentFiles);

// The effect state and recent files, read later in start-up than the main sections.
DspEffectSettings LoadDspEffectSettings(const std::filesystem::path& file);
std::vector<std::string> LoadRecentFiles(const std::filesystem::path& file);

}  // namespace corvellum
