// Station search in the three directories and the Radio Browser country list. Each operation is
// one or two fetches through a RadioFetcher and a scan of the answer; any failure (no answer, an
// HTML error page, truncated JSON) gives no rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/radio_fetcher.h"
#include "radio/radio_types.h"
#include "settings/settings.h"

namespace corvellum {

// Base URLs from the Network settings (environment overrides included).
RadioHosts RadioHostsFrom(const NetworkSection& network);

// Rows in answer order; only rows with a name and a url are kept. Either text may be empty.
std::vector<StationResult> SearchRadioBrowser(RadioFetcher& fetcher, const RadioHosts& hosts,
                                              std::string_view term, std::string_view country);
std::vector<StationResult> SearchTuneIn(RadioFetcher& fetcher, const RadioHosts& hosts,
                                        std::string_view term);
// Rows with a name and an all-digit station id.
std::vector<StationResult> SearchIHeart(RadioFetcher& fetcher, const RadioHosts& hosts,
                                        std::string_view term);
// Country names, most stations first; empty when the list cannot be fetched.
std::vector<std::string> LoadCountryList(RadioFetcher& fetcher, const RadioHosts& hosts);

// The scans alone, for answers already fetched.
std::vector<StationResult> ParseRadioBrowserStations(std::string_view json);
std::vector<StationResult> ParseTuneInOutlines(std::string_view opml);
std::vector<StationResult> ParseIHeartStations(std::string_view json);
std::vector<std::string> ParseCountries(std::string_view json);

// One search of the Search tab: RadioBrowser with term and country, the others with the term.
std::vector<StationResult> SearchStations(RadioFetcher& fetcher, const RadioHosts& hosts,
                                          RadioSource source, std::string_view term,
                                          std::string_view country);

// The results list line: name, " (subtitle)" when there is one, " [128k]" when the bitrate is
// known.
std::string StationResultLine(const StationResult& result);

}  // namespace corvellum
