// Where each web service lives. The Network section of Corvellum.ini names a host or a base
// URL per service; an environment variable per service wins over the file, so that tests and
// users can point a service at another server (a local one) without touching the settings.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace corvellum {

enum class WebService {
    RadioBrowser,
    TuneIn,
    IHeart,
    ITunes,
    YouTubeApi,
    YouTubeWeb,
    GitHubApi,
    GitHubWeb,
};

// The environment variable that overrides the service's host ("CORVELLUM_TUNEIN_URL", ...).
const char* ServiceEnvironmentVariable(WebService service);

// Where a service is reached: the base URL "scheme://host[:port]" (no trailing slash, no path)
// to which a caller appends its request path, or why it cannot be reached.
struct ServiceBase {
    std::string url;    // empty when the value is not valid
    std::string error;  // for the log: which setting, which value
    bool ok() const { return error.empty(); }
};

// The scheme is the service's own (http for TuneIn, https for the others) unless the configured
// value names one; plain http is kept for loopback hosts only, elsewhere a service that speaks
// https is reached over https. The environment override wins over the file, a blank file value
// means the default host. A value that is not a host with an optional port (spaces, control
// characters, user information, a path, a bad port) is an error: never the default host instead.
// The error is logged.
ServiceBase ServiceBaseOf(const NetworkSection& network, WebService service);
// Same, with the override read from `environmentValue` instead of the process environment
// (null = none), and nothing logged; the form tests use.
ServiceBase ServiceBaseWith(const NetworkSection& network, WebService service,
                            const char* environmentValue);

// The url of ServiceBaseOf: empty when the setting is not valid, so a request built on it fails
// rather than reaching another host. Callers that talk to the user check it first and say
// kInvalidServiceAddressText.
std::string ServiceBaseUrl(const NetworkSection& network, WebService service);
std::string ServiceBaseUrlWith(const NetworkSection& network, WebService service,
                               const char* environmentValue);

// What the user hears when a service's address setting is not valid.
inline constexpr const char* kInvalidServiceAddressText =
    "The server address set for this service is not valid";

// The environment variable that overrides the repository of the program's releases.
inline constexpr const char* kUpdateRepositoryVariable = "CORVELLUM_UPDATE_REPOSITORY";

// True for "OWNER/NAME" made of letters, digits, ".", "_" and "-", neither part "." or "..":
// a value that can only name a repository, never reach another request path.
bool IsRepositoryPath(std::string_view value);

// The repository whose releases the update check reads: the override when it is a repository
// path, else the Network section's UpdateRepository when it is one, else the default.
std::string UpdateRepository(const NetworkSection& network);
// Same, with the override given (null = none); the form tests use.
std::string UpdateRepositoryWith(const NetworkSection& network, const char* environmentValue);

// True for "localhost", an IPv4 address in 127.0.0.0/8 and "[::1]" (with or without a port);
// false for a name that merely starts with "127." and for anything malformed.
bool IsLoopbackHost(std::string_view hostAndPort);

}  // namespace corvellum
