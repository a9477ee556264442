#include "podcasts/itunes_search.h"

#include <cctype>

#include "common/json.h"
#include "podcasts/feed.h"
#include "settings/network_hosts.h"

namespace corvellum {

std::string EncodeSearchTerm(std::string_view term) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(term.size() * 3);
    for (char ch : term) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x80 && std::isalnum(b)) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += ch;
        } else if (ch == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::vector<PodcastSearchResult> ParseITunesResults(std::string_view json) {
    std::vector<PodcastSearchResult> results;
    JsonDocument doc;
    if (!ParseJson(json, doc)) return results;
    const JsonValue* list = JsonArrayMember(doc, "results");
    if (!list) return results;
    for (const JsonValue& object : list->GetArray()) {
        PodcastSearchResult result;
        result.name = JsonString(object, "collectionName");
        result.feedUrl = LowerCaseScheme(JsonString(object, "feedUrl"));
        result.artist = JsonString(object, "artistName");
        if (!result.name.empty() && IsWebUrl(result.feedUrl)) results.push_back(std::move(result));
    }
    return results;
}

bool SearchITunes(const NetworkSection& network, std::string_view term,
                  std::vector<PodcastSearchResult>& results, const HttpLimits& limits) {
    results.clear();
    const std::string url = ServiceBaseUrl(network, WebService::ITunes) +
                            "/search?term=" + EncodeSearchTerm(term) + "&media=podcast&limit=25";
    results = ParseITunesResults(HttpGet(url, nullptr, limits));
    return !results.empty();
}

}  // namespace corvellum
