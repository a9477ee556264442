// Base URLs of the web services, from the Network section and the environment overrides.
#include "settings/network_hosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "common/log.h"

namespace corvellum {

namespace {

// One row per service: the variable that overrides it, whether it speaks https when the value
// names no scheme, and the key named in error messages.
struct ServiceRow {
    const char* env;
    bool https;
    const char* key;  // in the Network section
};

ServiceRow RowFor(WebService s) {
    switch (s) {
        case WebService::RadioBrowser:
            return {"CORVELLUM_RADIOBROWSER_URL", true, "RadioBrowserHost"};
        case WebService::TuneIn:
            return {"CORVELLUM_TUNEIN_URL", false, "TuneInHost"};
        case WebService::IHeart:
            return {"CORVELLUM_IHEART_URL", true, "IHeartHost"};
        case WebService::ITunes:
            return {"CORVELLUM_ITUNES_URL", true, "ITunesHost"};
        case WebService::YouTubeApi:
            return {"CORVELLUM_YOUTUBE_API_URL", true, "YouTubeApiBase"};
        case WebService::YouTubeWeb:
            return {"CORVELLUM_YOUTUBE_WEB_URL", true, "YouTubeWebBase"};
        case WebService::GitHubApi:
            return {"CORVELLUM_GITHUB_API_URL", true, "GitHubApiBase"};
        case WebService::GitHubWeb:
            return {"CORVELLUM_GITHUB_WEB_URL", true, "GitHubWebBase"};
    }
    // Reached only for a value outside the enumeration: empty names and https.
    return {"", true, ""};
}

// Returns a reference into `n`, so the result lives only as long as the section passed in.
const std::string& ConfiguredHost(const NetworkSection& n, WebService s) {
    switch (s) {
        case WebService::RadioBrowser:
            return n.radioBrowserHost;
        case WebService::TuneIn:
            return n.tuneInHost;
        case WebService::IHeart:
            return n.iHeartHost;
        case WebService::ITunes:
            return n.iTunesHost;
        case WebService::YouTubeApi:
            return n.youTubeApiBase;
        case WebService::YouTubeWeb:
            return n.youTubeWebBase;
        case WebService::GitHubApi:
            return n.gitHubApiBase;
        case WebService::GitHubWeb:
            return n.gitHubWebBase;
    }
    return n.radioBrowserHost;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// "1".."65535" without a sign or leading zeros that would change its meaning elsewhere.
bool IsPort(std::string_view text) {
    // The length test refuses "123456" before the loop, and the leading '0' test refuses "0" and
    // "080"; at most five digits reach the sum, so "65536" fails only at the final check.
    if (text.empty() || text.size() > 5 || text.front() == '0') return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// Splits "host[:port]" or "[v6][:port]"; nullopt when either part is malformed.
std::optional<std::pair<std::string_view, std::string_view>> SplitHostPort(std::string_view v) {
    std::string_view host;
    std::string_view rest;
    // A bracketed host must hold an IPv6 literal, and the kept host includes the brackets:
    // "[::1]:8080" gives "[::1]" and "8080".
    if (!v.empty() && v.front() == '[') {
        const auto close = v.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = v.substr(0, close + 1);
        const std::string_view inside = v.substr(1, close - 1);
        in6_addr address{};
        if (inet_pton(AF_INET6, std::string(inside).c_str(), &address) != 1) return std::nullopt;
        rest = v.substr(close + 1);
    } else {
        const auto colon = v.find(':');
        host = v.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : v.substr(colon);
        if (host.empty() || host.front() == '.' || host.front() == '-') return std::nullopt;
        for (char c : host) {
            if (!IsNameChar(c)) return std::nullopt;
        }
    }
    // A trailing ':' with nothing after it reaches IsPort as empty text and is refused.
    if (rest.empty()) return std::pair{host, std::string_view()};
    if (rest.front() != ':' || !IsPort(rest.substr(1))) return std::nullopt;
    return std::pair{host, rest.substr(1)};
}

struct Parsed {
    std::optional<bool> https;  // scheme named in the value
    std::string hostAndPort;
};

// Nothing but an optional scheme, a host, an optional port and trailing slashes: a value with a
// path, a query, user information or spaces inside is not a base URL.
std::optional<Parsed> ParseValue(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    Parsed p;
    if (StartsWithNoCase(v, "https://")) {
        p.https = true;
        v.remove_prefix(8);
    } else if (StartsWithNoCase(v, "http://")) {
        p.https = false;
        v.remove_prefix(7);
    }
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    if (!SplitHostPort(v)) return std::nullopt;
    p.hostAndPort = std::string(v);
    return p;
}

std::string Compose(const Parsed& p, bool serviceHttps) {
    bool https = serviceHttps;
    if (p.https.has_value()) {
        // Downgrading to http is allowed only towards this machine.
        https = *p.https || (serviceHttps && !IsLoopbackHost(p.hostAndPort));
    }
    return std::string(https ? "https://" : "http://") + p.hostAndPort;
}

bool IsBlank(std::string_view v) {
    return v.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

const char* ServiceEnvironmentVariable(WebService service) {
    return RowFor(service).env;
}

bool IsLoopbackHost(std::string_view hostAndPort) {
    const auto split = SplitHostPort(hostAndPort);
    if (!split) return false;
    const std::string_view host = split->first;
    // Other spellings of the IPv6 loopback, such as "[0:0:0:0:0:0:0:1]", go through inet_pton
    // below.
    if (host == "[::1]") return true;
    // SplitHostPort succeeded, so the host has at least one character here.
    if (host.front() == '[') {
        in6_addr address{};
        const std::string inside(host.substr(1, host.size() - 2));
        return inet_pton(AF_INET6, inside.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    // Exactly nine characters, so "LocalHost" matches but "localhost.example" does not.
    if (host.size() == 9 && StartsWithNoCase(host, "localhost")) return true;
    // Only an address written as one: "127.example.org" is a name, and anyone's host.
    in_addr address{};
    if (inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) return false;
    // After ntohl the top byte is the first octet, so any 127.x.y.z address counts.
    return (ntohl(address.s_addr) >> 24) == 127;
}

ServiceBase ServiceBaseWith(const NetworkSection& network, WebService service,
                            const char* environmentValue) {
    const ServiceRow row = RowFor(service);
    // A default-constructed section supplies the service's host when the configured one is blank.
    static const NetworkSection defaults;
    ServiceBase base;
    const char* source = nullptr;
    std::string_view value;
    // An empty variable counts as unset, but one of only spaces is taken, fails to parse and gives
    // an error rather than the file value.
    if (environmentValue != nullptr && *environmentValue != '\0') {
        source = row.env;
        value = environmentValue;
    } else if (!IsBlank(ConfiguredHost(network, service))) {
        source = row.key;
        value = ConfiguredHost(network, service);
    } else {
        // `source` stays null on this path, so an error names the service's key.
        value = ConfiguredHost(defaults, service);
    }
    // On failure url stays empty and error reads, for example, CORVELLUM_TUNEIN_URL is not a host
    // or base URL: "a b".
    if (const auto p = ParseValue(value)) {
        base.url = Compose(*p, row.https);
        return base;
    }
    // Never the public host instead: a test or a user who points a service elsewhere must not
    // reach the real one by a typing mistake.
    base.error = std::string(source ? source : row.key) + " is not a host or base URL: \"" +
                 std::string(value) + "\"";
    return base;
}

ServiceBase ServiceBaseOf(const NetworkSection& network, WebService service) {
    ServiceBase base = ServiceBaseWith(network, service, std::getenv(RowFor(service).env));
    if (!base.ok()) LogWrite("NETWORK", base.error);
    return base;
}

std::string ServiceBaseUrlWith(const NetworkSection& network, WebService service,
                               const char* environmentValue) {
    return ServiceBaseWith(network, service, environmentValue).url;
}

bool IsRepositoryPath(std::string_view value) {
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) return false;
    // One slash splits the value; a further slash lands in the second part and fails the character
    // check, so "a/b/c" is refused.
    const std::string_view parts[] = {value.substr(0, slash), value.substr(slash + 1)};
    for (std::string_view part : parts) {
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
            if (!ok) return false;  // a second "/" included
        }
    }
    return true;
}

std::string UpdateRepositoryWith(const NetworkSection& network, const char* environmentValue) {
    auto trimmed = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        return v;
    };
    // Unlike the service bases, a blank or invalid override is passed over without an error, and
    // the configured value is tried next.
    if (environmentValue != nullptr) {
        const std::string_view v = trimmed(environmentValue);
        if (IsRepositoryPath(v)) return std::string(v);
    }
    const std::string_view configured = trimmed(network.updateRepository);
    if (IsRepositoryPath(configured)) return std::string(configured);
    // The last fallback is the default-constructed section's value, returned without the
    // IsRepositoryPath check.
    return NetworkSection{}.updateRepository;
}

std::string UpdateRepository(const NetworkSection& network) {
    return UpdateRepositoryWith(network, std::getenv(kUpdateRepositoryVariable));
}

std::string ServiceBaseUrl(const NetworkSection& network, WebService service) {
    return ServiceBaseOf(network, service).url;
}

}  // namespace corvellum
