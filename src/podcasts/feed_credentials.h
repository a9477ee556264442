// The user names and passwords of password-protected feeds. They live in the desktop's secret
// store, keyed by the feed address, never in the database; without a secret store they are kept
// for the run only. Any thread may use it: a secret store call may wait for an unlock prompt,
// so callers keep it off the window's thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "settings/secret_store.h"

namespace corvellum {

struct FeedLogin {
    std::string userName;
    std::string password;
    bool operator==(const FeedLogin&) const = default;
};

class FeedCredentials {
  public:
    explicit FeedCredentials(SecretStore& store) : store_(store) {}

    // Keeps the login of the feed (an empty one forgets it). False when it is kept for the run
    // only.
    bool remember(std::string_view feedUrl, const FeedLogin& login);
    // The login of the feed; nullopt when none is kept.
    std::optional<FeedLogin> recall(std::string_view feedUrl);
    void forget(std::string_view feedUrl);

  private:
    SecretStore& store_;
    std::mutex mutex_;
    std::map<std::string, FeedLogin, std::less<>> runOnly_;
};

// The name of the feed's secret in the store.
std::string FeedSecretName(std::string_view feedUrl);
// The stored form of a login, and back (nullopt for text that is not one).
std::string EncodeFeedLogin(const FeedLogin& login);
std::optional<FeedLogin> DecodeFeedLogin(std::string_view text);

}  // namespace corvellum
