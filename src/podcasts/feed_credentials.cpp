/*
 * Stores feed logins. remember, recall and forget each take the mutex and work against the secret
 * store, keyed by FeedSecretName, with runOnly_ as the fallback when the store is missing or
 * refuses to save. A login is stored as one string: the escaped user name, ':', then the raw
 * password, which DecodeFeedLogin splits again at the first colon.
 */
#include "podcasts/feed_credentials.h"

#include "common/log.h"

namespace corvellum {
namespace {

// The user name goes first with its ':' and '%' escaped, so the first ':' ends it and the
// password is the rest, as in an address's user information.
std::string EscapeUserName(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        // For example, user "a:b%" becomes "a%3Ab%25", so "a%3Ab%25:p:w" decodes to user "a:b%"
        // and password "p:w".
        if (ch == '%') {
            out += "%25";
        } else if (ch == ':') {
            out += "%3A";
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> UnescapeUserName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
        } else if (text.substr(i, 3) == "%25") {
            out += '%';
            i += 2;
        } else if (text.substr(i, 3) == "%3A") {
            out += ':';
            i += 2;
        } else {
            // Any other '%' sequence, including a lower-case "%3a" or a trailing '%', means the
            // text is not a login.
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string FeedSecretName(std::string_view feedUrl) {
    return "Podcasts/Feed " + std::string(feedUrl);
}

std::string EncodeFeedLogin(const FeedLogin& login) {
    return EscapeUserName(login.userName) + ":" + login.password;
}

std::optional<FeedLogin> DecodeFeedLogin(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::optional<std::string> name = UnescapeUserName(text.substr(0, colon));
    if (!name) return std::nullopt;
    return FeedLogin{std::move(*name), std::string(text.substr(colon + 1))};
}

bool FeedCredentials::remember(std::string_view feedUrl, const FeedLogin& login) {
    if (login.userName.empty() && login.password.empty()) {
        // forget takes the mutex itself, so it is called before the lock is taken here; std::mutex
        // is not recursive.
        forget(feedUrl);
        return true;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    if (store_.available() && store_.store(FeedSecretName(feedUrl), EncodeFeedLogin(login))) {
        // A saved login drops any run-only copy, because recall looks in runOnly_ first and would
        // otherwise return the older one.
        runOnly_.erase(std::string(feedUrl));
        return true;
    }
    LogWrite("PODCAST", "Feed password kept for this run only");
    runOnly_[std::string(feedUrl)] = login;
    return false;
}

std::optional<FeedLogin> FeedCredentials::recall(std::string_view feedUrl) {
    std::lock_guard<std::mutex> hold(mutex_);
    // std::less<> lets the map be searched with the string_view without building a string.
    if (const auto found = runOnly_.find(feedUrl); found != runOnly_.end()) return found->second;
    if (!store_.available()) return std::nullopt;
    const std::optional<std::string> secret = store_.lookup(FeedSecretName(feedUrl));
    if (!secret) return std::nullopt;
    return DecodeFeedLogin(*secret);
}

void FeedCredentials::forget(std::string_view feedUrl) {
    std::lock_guard<std::mutex> hold(mutex_);
    runOnly_.erase(std::string(feedUrl));
    if (store_.available()) store_.remove(FeedSecretName(feedUrl));
}

}  // namespace corvellum
