/*
 * Connects Corvellum.ini on disk to the Settings record. Loading parses the file, maps it through
 * ReadSettings, then overwrites the API key and language with their resolved values. Saving first
 * hands the key to the secret store, then rewrites every key inside one UpdateIniFile callback.
 * The overloads without parameters use SettingsPath and the shared secret store.
 */
#include "settings/settings_file.h"

#include "common/paths.h"
#include "settings/api_key_storage.h"
#include "settings/ini_file.h"
#include "settings/interface_language.h"
#include "settings/recent_files_store.h"

namespace corvellum {

std::filesystem::path SettingsPath() {
    return UserFilesFolder() / "Corvellum.ini";
}

Settings LoadSettings(const std::filesystem::path& file, SecretStore& secrets) {
    IniDocument doc = LoadIniFile(file);
    Settings settings = ReadSettings(doc);
    // Must follow ReadSettings, which left only the file's plain ApiKey value in this field.
    settings.youTube.apiKey = LoadApiKey(doc, secrets);
    settings.general.language = ApplyInterfaceLanguage(settings.general.language);
    return settings;
}

Settings LoadSettings() {
    return LoadSettings(SettingsPath(), DefaultSecretStore());
}

bool SaveSettings(const std::filesystem::path& file, const Settings& settings,
                  const DspEffectSettings& effects, const std::vector<std::string>& recentFiles,
                  SecretStore& secrets) {
    // The secret store may prompt to unlock a keyring, so it is asked before the file lock.
    bool keyStored = StoreApiKeySecret(settings.youTube.apiKey, secrets);
    return UpdateIniFile(file, [&](IniDocument& doc) {
        WriteSettings(doc, settings, effects, recentFiles);
        // Runs after WriteSettings in the same update and is given whether the secret store kept
        // the key.
        RemoveApiKeyFromFile(doc, settings.youTube.apiKey, keyStored);
    });
}

bool SaveSettings(const Settings& settings, const DspEffectSettings& effects,
                  const std::vector<std::string>& recentFiles) {
    return SaveSettings(SettingsPath(), settings, effects, recentFiles, DefaultSecretStore());
}

// Each of these parses the file again on its own, independently of LoadSettings.
DspEffectSettings LoadDspEffectSettings(const std::filesystem::path& file) {
    return ReadDspEffectSettings(LoadIniFile(file));
}

std::vector<std::string> LoadRecentFiles(const std::filesystem::path& file) {
    return ReadRecentFiles(LoadIniFile(file));
}

}  // namespace corvellum
