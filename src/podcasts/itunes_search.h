// Finding podcasts by name in the iTunes directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "storage/http.h"

namespace corvellum {

struct PodcastSearchResult {
    std::string name;  // collectionName
    std::string feedUrl;
    std::string imageUrl;  // nothing fills it; subscriptions store it empty
    std::string artist;    // artistName
};

// The term as a query value: UTF-8 bytes, unreserved characters kept, space as "+", every other
// byte as "%XX" (upper-case hex).
std::string EncodeSearchTerm(std::string_view term);

// The results of an iTunes Search answer, each result object read on its own (so no field is
// taken from a neighbour); only those with a name and a web feed address.
std::vector<PodcastSearchResult> ParseITunesResults(std::string_view json);

// Asks the iTunes Search API of the configured host (Network section, CORVELLUM_ITUNES_URL) for
// podcasts: /search?term=...&media=podcast&limit=25. True when at least one result came back.
bool SearchITunes(const NetworkSection& network, std::string_view term,
                  std::vector<PodcastSearchResult>& results, const HttpLimits& limits = {});

}  // namespace corvellum
