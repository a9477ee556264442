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

// The base URL "scheme://host[:port]" (no trailing slash, no path) to which a caller appends its
// request path. The scheme is the service's own (http for TuneIn, https for the others) unless
// the configured value names one; plain http is kept for loopback hosts only, elsewhere a
// service that speaks https is reached over https. A value that is not a host (spaces, control
// characters, user information, a path) falls back to the default host.
std::string ServiceBaseUrl(const NetworkSection& network, WebService service);

// Same, with the override read from `environmentValue` instead of the process environment
// (null = none); the form tests use.
std::string ServiceBaseUrlWith(const NetworkSection& network, WebService service,
                               const char* environmentValue);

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

// True for "localhost", "127.x.x.x" and "[::1]" (with or without a port).
bool IsLoopbackHost(std::string_view hostAndPort);

}  // namespace corvellum
