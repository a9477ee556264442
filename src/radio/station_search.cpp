#include "radio/station_search.h"

#include "radio/radio_text.h"
#include "settings/network_hosts.h"

namespace corvellum {
namespace {

constexpr std::string_view kJsonAccept = "Accept: application/json\r\n";

std::string Fetch(RadioFetcher& fetcher, const std::string& url, std::string_view headers = {}) {
    RadioFetchResponse response = fetcher.fetch(url, headers, RadioFetchKind::kDocument);
    return response.ok ? std::move(response.body) : std::string();
}

bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 20) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Position of the first `"word"` at or after `from`; npos when absent.
std::size_t FindQuoted(std::string_view text, std::string_view word, std::size_t from = 0) {
    const std::string quoted = "\"" + std::string(word) + "\"";
    return text.find(quoted, from);
}

// Line breaks and other control characters in a directory's text would break the one-line list
// and the M3U export; they become spaces.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return std::string(RadioTrim(text));
}

}  // namespace

RadioHosts RadioHostsFrom(const NetworkSection& network) {
    return {ServiceBaseUrl(network, WebService::RadioBrowser),
            ServiceBaseUrl(network, WebService::TuneIn),
            ServiceBaseUrl(network, WebService::IHeart)};
}

std::vector<StationResult> ParseRadioBrowserStations(std::string_view json) {
    std::vector<StationResult> results;
    for (const std::string_view object : ScanJsonObjects(json)) {
        StationResult row;
        row.name = OneLine(RadioJsonString(object, "name"));
        row.url = OneLine(RadioJsonString(object, "url_resolved"));
        if (row.url.empty()) row.url = OneLine(RadioJsonString(object, "url"));
        row.subtitle = OneLine(RadioJsonString(object, "country"));
        row.codec = OneLine(RadioJsonString(object, "codec"));
        row.bitrate = RadioJsonInt(object, "bitrate");
        row.source = RadioSource::kRadioBrowser;
        if (!row.name.empty() && !row.url.empty()) results.push_back(std::move(row));
    }
    return results;
}

std::vector<StationResult> ParseTuneInOutlines(std::string_view opml) {
    std::vector<StationResult> results;
    for (const std::string_view tag : ScanOutlineTags(opml)) {
        if (XmlAttributeValue(tag, "type") != "audio") continue;
        StationResult row;
        row.name = OneLine(RadioDecodeXmlEntities(XmlAttributeValue(tag, "text")));
        row.url = OneLine(RadioDecodeXmlEntities(XmlAttributeValue(tag, "URL")));
        row.subtitle = OneLine(RadioDecodeXmlEntities(XmlAttributeValue(tag, "subtext")));
        row.bitrate = RadioLeadingInt(XmlAttributeValue(tag, "bitrate"));
        row.source = RadioSource::kTuneIn;
        if (!row.name.empty() && !row.url.empty()) results.push_back(std::move(row));
    }
    return results;
}

std::vector<StationResult> ParseIHeartStations(std::string_view json) {
    std::size_t open = std::string_view::npos;
    if (const std::size_t hits = FindQuoted(json, "hits"); hits != std::string_view::npos) {
        open = json.find('[', hits);
    }
    if (open == std::string_view::npos) {
        if (const std::size_t stations = FindQuoted(json, "stations");
            stations != std::string_view::npos) {
            if (const std::size_t found = FindQuoted(json, "results", stations);
                found != std::string_view::npos) {
                open = json.find('[', found);
            }
            if (open == std::string_view::npos) open = json.find('[', stations);
        }
    }
    std::vector<StationResult> results;
    if (open == std::string_view::npos) return results;
    const std::string_view array = JsonArrayAt(json, open);
    for (const std::string_view object : ScanJsonObjects(array)) {
        StationResult row;
        row.name = OneLine(RadioJsonString(object, "name"));
        if (row.name.empty()) row.name = OneLine(RadioJsonString(object, "description"));
        row.stationId = RadioJsonValue(object, "id");
        const std::string city = OneLine(RadioJsonString(object, "city"));
        const std::string state = OneLine(RadioJsonString(object, "state"));
        row.subtitle = city;
        if (!state.empty()) row.subtitle += (city.empty() ? "" : ", ") + state;
        const std::string callLetters = OneLine(RadioJsonString(object, "callLetters"));
        if (!callLetters.empty() && row.name.find(callLetters) == std::string::npos) {
            row.name = callLetters + " - " + row.name;
        }
        row.source = RadioSource::kIHeart;
        // The id goes into a URL path: anything but digits could reach another endpoint.
        if (!row.name.empty() && AllDigits(row.stationId)) results.push_back(std::move(row));
    }
    return results;
}

std::vector<std::string> ParseCountries(std::string_view json) {
    std::vector<std::string> names;
    for (const std::string_view object : ScanJsonObjects(json)) {
        std::string name = OneLine(RadioJsonString(object, "name"));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<StationResult> SearchRadioBrowser(RadioFetcher& fetcher, const RadioHosts& hosts,
                                              std::string_view term, std::string_view country) {
    std::string url = hosts.radioBrowser + "/json/stations/search?limit=100&hidebroken=true";
    if (!term.empty()) url += "&name=" + UrlEncodeQuery(term);
    if (!country.empty()) {
        url += "&country=" + UrlEncodeQuery(country);
        if (term.empty()) url += "&order=clickcount&reverse=true";
    }
    return ParseRadioBrowserStations(Fetch(fetcher, url));
}

std::vector<StationResult> SearchTuneIn(RadioFetcher& fetcher, const RadioHosts& hosts,
                                        std::string_view term) {
    const std::string url = hosts.tuneIn + "/Search.ashx?query=" + UrlEncodeQuery(term);
    return ParseTuneInOutlines(Fetch(fetcher, url));
}

std::vector<StationResult> SearchIHeart(RadioFetcher& fetcher, const RadioHosts& hosts,
                                        std::string_view term) {
    std::string answer =
        Fetch(fetcher,
              hosts.iHeart +
                  "/api/v2/content/liveStations?countryCode=US&limit=20&q=" + UrlEncodeQuery(term),
              kJsonAccept);
    if (answer.empty() || answer.find("\"hits\"") == std::string::npos) {
        answer = Fetch(fetcher,
                       hosts.iHeart + "/api/v3/search/all?keywords=" + UrlEncodeQuery(term) +
                           "&startIndex=0&maxRows=20",
                       kJsonAccept);
    }
    return ParseIHeartStations(answer);
}

std::vector<std::string> LoadCountryList(RadioFetcher& fetcher, const RadioHosts& hosts) {
    return ParseCountries(Fetch(
        fetcher,
        hosts.radioBrowser + "/json/countries?hidebroken=true&order=stationcount&reverse=true"));
}

std::vector<StationResult> SearchStations(RadioFetcher& fetcher, const RadioHosts& hosts,
                                          RadioSource source, std::string_view term,
                                          std::string_view country) {
    switch (source) {
        case RadioSource::kTuneIn:
            return SearchTuneIn(fetcher, hosts, term);
        case RadioSource::kIHeart:
            return SearchIHeart(fetcher, hosts, term);
        case RadioSource::kRadioBrowser:
            break;
    }
    return SearchRadioBrowser(fetcher, hosts, term, country);
}

std::string StationResultLine(const StationResult& result) {
    std::string line = result.name;
    if (!result.subtitle.empty()) line += " (" + result.subtitle + ")";
    if (result.bitrate > 0) line += " [" + std::to_string(result.bitrate) + "k]";
    return line;
}

}  // namespace corvellum
