// Podcast feeds: RSS items (and Atom entries) read into episodes by a streaming XML reader, the
// fetch with the subscription's credentials, and the report shown when a feed gives nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/http.h"

namespace corvellum {

struct Episode {
    std::string title;
    std::string description;   // may still hold HTML
    std::string enclosureUrl;  // absolute http(s), entities decoded, trimmed
    std::string pubDate;       // as written in the feed
    std::int32_t durationSeconds = 0;
    std::string guid;
    std::string chaptersUrl;  // the podcast:chapters document, or empty
};

// Reads the episodes of a feed given as bytes of any encoding (see DecodeFeedBytes). The channel
// title is stored in `title` only when the feed has a channel (or Atom feed) with at least one
// item, else `title` keeps the caller's value. Episodes without a title or enclosure are left
// out. The enclosure is the url of an item's first enclosure element that has one (in Atom, of a
// link with rel "enclosure"), the chapters link that of its podcast:chapters element: resolved
// against feedUrl, http or https only. A document that breaks off or is not well-formed keeps
// the items read before the fault. Fills itemTags and episodesExtracted. True when at least one
// episode was read.
bool ParseFeed(std::string_view bytes, std::string_view feedUrl, std::string& title,
               std::vector<Episode>& episodes, FetchDiagnostics* diagnostics = nullptr);

// Fetches the feed (with the credentials when either is given) and reads it. A non-2xx answer,
// a transfer error or an empty body gives false with `title` untouched; diagnostics tell why.
bool FetchFeed(std::string_view url, std::string& title, std::vector<Episode>& episodes,
               std::string_view userName, std::string_view password,
               FetchDiagnostics* diagnostics = nullptr, const HttpLimits& limits = {});

// The multi-line report (CR LF line ends) shown when a feed gives no episodes.
std::string FeedReport(std::string_view url, const FetchDiagnostics& diagnostics);

// ref resolved against base by the usual URL rules; ref itself when it is absolute; empty when
// it is relative and base is not an absolute URL.
std::string ResolveUrl(std::string_view base, std::string_view ref);

// True for "http://" and "https://" in any letter case.
bool IsWebUrl(std::string_view url);

// The URL with its scheme in lower case ("HTTP://x" gives "http://x").
std::string LowerCaseScheme(std::string_view url);

}  // namespace corvellum
