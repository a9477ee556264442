/*
 * Builds the search URLs of Radio Browser, TuneIn and iHeartRadio, fetches them through the given
 * RadioFetcher and turns each JSON or OPML answer into StationResult rows. Every fetch goes
 * through Fetch, which turns a failed response into an empty body, and each parser returns no rows
 * for a body it cannot read, so a failure shows up only as an empty list. Every text taken from an
 * answer passes through OneLine. Rows lacking a name, a url or, for iHeartRadio, an all-digit id
 * are dropped. SearchStations picks the directory, and LoadCountryList feeds the country filter.
 */
#include "radio/station_search.h"

#include <cstdint>

#include "common/json.h"
#include "common/utf.h"
#include "common/xml_reader.h"
#include "radio/radio_text.h"
#include "settings/network_hosts.h"

namespace corvellum {
namespace {

constexpr std::string_view kJsonAccept = "Accept: application/json\r\n";

std::string Fetch(RadioFetcher& fetcher, const std::string& url, std::string_view headers = {}) {
    RadioFetchResponse response = fetcher.fetch(url, headers, RadioFetchKind::kDocument);
    // A failed fetch gives an empty body, so the parsers return no rows instead of reading an
    // error page.
    return response.ok ? std::move(response.body) : std::string();
}

bool AllDigits(std::string_view text) {
    // Twenty digits hold any unsigned 64-bit id; empty or longer text is rejected.
    if (text.empty() || text.size() > 20) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Line breaks and other control characters in a directory's text would break the one-line list
// and the M3U export; they become spaces.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Bytes 0x80 and above are left alone, so UTF-8 letters survive; a tab or "\r\n" becomes
        // spaces before the trim.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return std::string(RadioTrim(text));
}

}  // namespace

// The order follows the RadioHosts fields: Radio Browser, TuneIn, iHeartRadio.
RadioHosts RadioHostsFrom(const NetworkSection& network) {
    return {ServiceBaseUrl(network, WebService::RadioBrowser),
            ServiceBaseUrl(network, WebService::TuneIn),
            ServiceBaseUrl(network, WebService::IHeart)};
}

namespace {

// A whole number as the directories send it, a number or a numeric string; 0 otherwise, clamped
// to the 32-bit range.
std::int32_t IntMember(const JsonValue& object, std::string_view key) {
    const JsonValue* value = JsonMember(object, key);
    if (!value) return 0;
    if (value->IsString()) return RadioLeadingInt(JsonText(*value));
    if (!value->IsNumber()) return 0;
    const double number = value->GetDouble();
    // The negated comparison also fails for NaN, which then yields 0. For example -3e9 yields
    // INT32_MIN, 3e9 yields INT32_MAX and 128.9 truncates to 128.
    if (!(number > INT32_MIN)) return number < 0 ? INT32_MIN : 0;
    if (number >= INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(number);
}

// An id as text: a string as it stands, a whole number in digits.
std::string IdText(const JsonValue& object, std::string_view key) {
    const JsonValue* value = JsonMember(object, key);
    if (!value) return {};
    if (value->IsString()) return JsonText(*value);
    // A number that is not a whole 64-bit value, such as 12.5, gives an empty id, which AllDigits
    // later rejects.
    if (value->IsUint64()) return std::to_string(value->GetUint64());
    if (value->IsInt64()) return std::to_string(value->GetInt64());
    return {};
}

// The array of station objects in an iHeartRadio search answer: "hits", else the stations'
// "results" (or the stations themselves when they are a list).
const JsonValue* IHeartStationList(const JsonValue& doc) {
    // "hits" wins; then a top-level "stations", then "results.stations"; a stations object found
    // there contributes its own "results" array.
    if (const JsonValue* hits = JsonArrayMember(doc, "hits")) return hits;
    const JsonValue* stations = JsonMember(doc, "stations");
    if (!stations) {
        if (const JsonValue* results = JsonObjectMember(doc, "results")) {
            stations = JsonMember(*results, "stations");
        }
    }
    if (!stations) return nullptr;
    if (stations->IsArray()) return stations;
    return JsonArrayMember(*stations, "results");
}

}  // namespace

std::vector<StationResult> ParseRadioBrowserStations(std::string_view json) {
    std::vector<StationResult> results;
    JsonDocument doc;
    // A body that does not parse as an array gives no rows.
    if (!ParseJsonArrayPrefix(json, doc)) return results;
    for (const JsonValue& object : doc.GetArray()) {
        StationResult row;
        row.name = OneLine(JsonString(object, "name"));
        // The resolved stream address is preferred; the plain "url" is used when it is missing or
        // empty.
        row.url = OneLine(JsonString(object, "url_resolved"));
        if (row.url.empty()) row.url = OneLine(JsonString(object, "url"));
        row.subtitle = OneLine(JsonString(object, "country"));
        row.codec = OneLine(JsonString(object, "codec"));
        row.bitrate = IntMember(object, "bitrate");
        row.source = RadioSource::kRadioBrowser;
        if (!row.name.empty() && !row.url.empty()) results.push_back(std::move(row));
    }
    return results;
}

std::vector<StationResult> ParseTuneInOutlines(std::string_view opml) {
    std::vector<StationResult> results;
    auto text = [](std::span<const XmlAttribute> attributes, std::string_view name) {
        return std::string(FindXmlAttribute(attributes, name).value_or(std::string_view()));
    };
    // A repaired copy is made only when the answer is not valid UTF-8; otherwise valid stays empty
    // and the original view is scanned.
    const std::string valid = IsValidUtf8(opml) ? std::string() : ValidUtf8(opml);
    ForEachXmlElement(valid.empty() ? opml : valid, "outline",
                      [&](std::span<const XmlAttribute> attributes) {
                          // Only outlines of type "audio" become rows; every other outline is
                          // skipped.
                          if (text(attributes, "type") != "audio") return;
                          StationResult row;
                          row.name = OneLine(text(attributes, "text"));
                          row.url = OneLine(text(attributes, "URL"));
                          row.subtitle = OneLine(text(attributes, "subtext"));
                          // TuneIn gives the bitrate as attribute text, e.g. "128" gives 128.
                          row.bitrate = RadioLeadingInt(text(attributes, "bitrate"));
                          row.source = RadioSource::kTuneIn;
                          if (!row.name.empty() && !row.url.empty()) {
                              results.push_back(std::move(row));
                          }
                      });
    return results;
}

std::vector<StationResult> ParseIHeartStations(std::string_view json) {
    std::vector<StationResult> results;
    JsonDocument doc;
    if (!ParseJson(json, doc)) return results;
    const JsonValue* list = IHeartStationList(doc);
    if (!list) return results;
    for (const JsonValue& object : list->GetArray()) {
        StationResult row;
        row.name = OneLine(JsonString(object, "name"));
        if (row.name.empty()) row.name = OneLine(JsonString(object, "description"));
        row.stationId = IdText(object, "id");
        const std::string city = OneLine(JsonString(object, "city"));
        const std::string state = OneLine(JsonString(object, "state"));
        row.subtitle = city;
        // City "Austin" and state "TX" give "Austin, TX"; with no city the subtitle is just "TX".
        if (!state.empty()) row.subtitle += (city.empty() ? "" : ", ") + state;
        const std::string callLetters = OneLine(JsonString(object, "callLetters"));
        // Call letters "WXYZ" with the name "Hits 101" give "WXYZ - Hits 101"; a name that already
        // contains them is kept as is.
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
    JsonDocument doc;
    if (!ParseJsonArrayPrefix(json, doc)) return names;
    for (const JsonValue& object : doc.GetArray()) {
        std::string name = OneLine(JsonString(object, "name"));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<StationResult> SearchRadioBrowser(RadioFetcher& fetcher, const RadioHosts& hosts,
                                              std::string_view term, std::string_view country) {
    // At most 100 rows, with broken stations left out by the directory.
    std::string url = hosts.radioBrowser + "/json/stations/search?limit=100&hidebroken=true";
    if (!term.empty()) url += "&name=" + UrlEncodeQuery(term);
    if (!country.empty()) {
        url += "&country=" + UrlEncodeQuery(country);
        // With a country but no term, e.g. "Germany", the URL ends
        // "&country=Germany&order=clickcount&reverse=true", so the most-clicked stations come
        // first.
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
    // The v2 endpoint is tried first; an empty body or one without a "hits" key makes the v3
    // search answer the one that is parsed.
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
            // Radio Browser, and any value outside the enum, falls through to the Radio Browser
            // search below, the only one that uses the country.
            break;
    }
    return SearchRadioBrowser(fetcher, hosts, term, country);
}

std::string StationResultLine(const StationResult& result) {
    std::string line = result.name;
    if (!result.subtitle.empty()) line += " (" + result.subtitle + ")";
    // For example "Radio X (Germany) [128k]"; a bitrate of 0 adds nothing.
    if (result.bitrate > 0) line += " [" + std::to_string(result.bitrate) + "k]";
    return line;
}

}  // namespace corvellum
