// The YouTube Data API key is a credential: it lives in the secret store, never in
// Corvellum.ini. A key found in the file in plain text (written by hand or by an older
// version) is used, and moved to the secret store at the next save.
#pragma once

#include <string>
#include <string_view>

#include "settings/ini_document.h"
#include "settings/secret_store.h"

namespace corvellum {

inline constexpr const char* kApiKeySecretName = "YouTube/ApiKey";

// A plain value in the file wins (it is the most recent hand edit); else the secret store's.
std::string LoadApiKey(const IniDocument& doc, SecretStore& secrets);

// Puts the key in the secret store (an empty key removes it there). True when the store now
// holds exactly this key; false means the key is kept for this run only.
bool StoreApiKeySecret(std::string_view apiKey, SecretStore& secrets);

// Removes the plain-text key from the file. Only when the store could not take the key and
// the file already holds that same key is the line left, so it is not lost and can be moved
// on a later run; a key is never newly written to the file.
void RemoveApiKeyFromFile(IniDocument& doc, std::string_view apiKey, bool storedSecurely);

}  // namespace corvellum
