// Subscribing to the feeds of an OPML file, all of it on a worker.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "podcasts/feed_credentials.h"
#include "podcasts/opml.h"
#include "storage/http.h"

namespace corvellum {

struct OpmlImportOutcome {
    int imported = 0;
    int skipped = 0;  // subscribed already, listed twice, or the database refused them
};

// Each address loses its user information as in the Add box ("https://user:pass@host/feed"
// becomes "https://host/feed"); those credentials go to logins for the feeds that were added.
// A feed without a title is fetched (with its credentials) for one, else named untitledName.
// Then every feed is subscribed in one transaction, through a connection of this thread's own
// to databaseFile; progress(done, total) is told how far the writing is now and then.
OpmlImportOutcome ImportFeedOutlines(
    const std::filesystem::path& databaseFile, std::vector<FeedOutline> outlines,
    FeedCredentials& logins, std::string_view untitledName, const HttpLimits& limits,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace corvellum
