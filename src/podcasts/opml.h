// OPML subscription lists: the export of the podcast subscriptions and the import of feeds from
// other podcast programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database_podcasts.h"

namespace corvellum {

struct FeedOutline {
    std::string title;  // may be empty
    std::string url;    // an http(s) address, never empty
};

inline constexpr std::uintmax_t kMaxOpmlBytes = 10485760;

// The OPML 2.0 text of the subscriptions in the given order (UTF-8 with a byte-order mark).
std::string OpmlText(const std::vector<PodcastSubscription>& subscriptions);

// Writes OpmlText to path atomically: on any failure the old file stays as it was and false
// comes back.
bool WriteOpmlFile(const std::filesystem::path& path,
                   const std::vector<PodcastSubscription>& subscriptions);

// The feed outlines of an OPML text in document order, nested ones included: the xmlUrl
// attribute (any letter case) is the feed, text (else title) its name; references decoded.
// Outlines without a web address (folders, links to pages) are left out.
std::vector<FeedOutline> ParseOpml(std::string_view bytes);

// ParseOpml of a file of 1 byte to 10 MiB; empty for anything else or an unreadable file.
std::vector<FeedOutline> ReadOpmlFile(const std::filesystem::path& path);

}  // namespace corvellum
