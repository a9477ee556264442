// Base URLs of the web services, from the Network section and the environment overrides.
#include "settings/network_hosts.h"

#include <cstdlib>
#include <optional>

namespace corvellum {

namespace {

struct ServiceRow {
    const char* env;
    bool https;
};

ServiceRow RowFor(WebService s) {
    switch (s) {
        case WebService::RadioBrowser:
            return {"CORVELLUM_RADIOBROWSER_URL", true};
        case WebService::TuneIn:
            return {"CORVELLUM_TUNEIN_URL", false};
        case WebService::IHeart:
            return {"CORVELLUM_IHEART_URL", true};
        case WebService::ITunes:
            return {"CORVELLUM_ITUNES_URL", true};
        case WebService::YouTubeApi:
            return {"CORVELLUM_YOUTUBE_API_URL", true};
        case WebService::YouTubeWeb:
            return {"CORVELLUM_YOUTUBE_WEB_URL", true};
        case WebService::GitHubApi:
            return {"CORVELLUM_GITHUB_API_URL", true};
        case WebService::GitHubWeb:
            return {"CORVELLUM_GITHUB_WEB_URL", true};
    }
    return {"", true};
}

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

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}

struct Parsed {
    std::optional<bool> https;  // scheme named in the value
    std::string hostAndPort;
};

std::optional<Parsed> ParseValue(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '/'))
        v.remove_suffix(1);
    Parsed p;
    if (StartsWithNoCase(v, "https://")) {
        p.https = true;
        v.remove_prefix(8);
    } else if (StartsWithNoCase(v, "http://")) {
        p.https = false;
        v.remove_prefix(7);
    }
    if (v.empty()) return std::nullopt;
    for (char c : v) {
        if (!IsHostChar(c)) return std::nullopt;  // path, user information, spaces
    }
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

}  // namespace

const char* ServiceEnvironmentVariable(WebService service) {
    return RowFor(service).env;
}

bool IsLoopbackHost(std::string_view h) {
    std::string_view host = h;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        return host.substr(1, close - 1) == "::1";
    }
    const auto colon = host.find(':');
    if (colon != std::string_view::npos) host = host.substr(0, colon);
    if (host == "localhost") return true;
    return host.size() > 4 && host.substr(0, 4) == "127.";
}

std::string ServiceBaseUrlWith(const NetworkSection& network, WebService service,
                               const char* environmentValue) {
    const ServiceRow row = RowFor(service);
    if (environmentValue != nullptr && *environmentValue != '\0') {
        if (auto p = ParseValue(environmentValue)) return Compose(*p, row.https);
    }
    if (auto p = ParseValue(ConfiguredHost(network, service))) return Compose(*p, row.https);
    const NetworkSection defaults;
    return Compose(*ParseValue(ConfiguredHost(defaults, service)), row.https);
}

bool IsRepositoryPath(std::string_view value) {
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) return false;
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
    if (environmentValue != nullptr) {
        const std::string_view v = trimmed(environmentValue);
        if (IsRepositoryPath(v)) return std::string(v);
    }
    const std::string_view configured = trimmed(network.updateRepository);
    if (IsRepositoryPath(configured)) return std::string(configured);
    return NetworkSection{}.updateRepository;
}

std::string UpdateRepository(const NetworkSection& network) {
    return UpdateRepositoryWith(network, std::getenv(kUpdateRepositoryVariable));
}

std::string ServiceBaseUrl(const NetworkSection& network, WebService service) {
    return ServiceBaseUrlWith(network, service, std::getenv(RowFor(service).env));
}

}  // namespace corvellum
