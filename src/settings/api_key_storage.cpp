/*
 * Loads and saves the YouTube API key across the settings file and the secret store. A plain value
 * in the file is preferred on load and erased after a save, unless it is the only remaining copy.
 */
#include "settings/api_key_storage.h"

#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kSection = "YouTube";
constexpr const char* kKey = "ApiKey";
constexpr std::size_t kBuffer = 512;

}  // namespace

std::string LoadApiKey(const IniDocument& doc, SecretStore& secrets) {
    std::string plain = ReadProfileString(doc, kSection, kKey, "", kBuffer);
    if (!plain.empty()) return plain;
    // With no secret store the key is simply absent, and value_or gives empty when the lookup
    // finds nothing.
    if (!secrets.available()) return {};
    return secrets.lookup(kApiKeySecretName).value_or(std::string());
}

bool StoreApiKeySecret(std::string_view apiKey, SecretStore& secrets) {
    if (!secrets.available()) return false;
    return apiKey.empty() ? secrets.remove(kApiKeySecretName)
                          : secrets.store(kApiKeySecretName, apiKey);
}

void RemoveApiKeyFromFile(IniDocument& doc, std::string_view apiKey, bool storedSecurely) {
    const std::string* plain = doc.find(kSection, kKey);
    if (!plain) return;
    // The line is kept only when storing failed, the key is not empty and the file holds exactly
    // that key. Every other case, including a different value in the file, erases it.
    if (!storedSecurely && !apiKey.empty() &&
        ReadProfileString(doc, kSection, kKey, "", kBuffer) == apiKey) {
        return;
    }
    doc.erase(kSection, kKey);
}

}  // namespace corvellum
