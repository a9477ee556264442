/*
 * Turns typed text, Data API answers and yt-dlp output into video results, and keeps the dialog's
 * paging state. RunYouTubeSearch picks the route: a playlist listing through yt-dlp, the API while
 * there is a key and the page is not a yt-dlp one, and yt-dlp searches otherwise. yt-dlp has no
 * page tokens, so each further page reruns the search with 50 more results and drops the ids
 * already shown. YouTubeSearchState makes each request with its generation and later applies the
 * outcome, refusing one whose generation is no longer current.
 */
#include "youtube/youtube_search.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <unordered_set>

#include "common/json.h"
#include "common/log.h"
#include "common/time_text.h"
#include "common/utf.h"
#include "storage/http.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

constexpr std::string_view kShortLinkDomain = "youtu.be/";

// The id starts at `start` and ends before the first of `stops` or at the end.
std::string IdUntil(std::string_view text, std::size_t start, std::string_view stops) {
    // With no stop found the id runs to the end, so "v=abc" gives "abc"; a stop right at `start`
    // gives an empty id.
    const std::size_t end = text.find_first_of(stops, start);
    return std::string(
        text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
}

// A number of seconds (yt-dlp's "duration") as time text; empty for a value no duration has.
std::string SecondsAsTime(double seconds) {
    // Nothing lasts a century; a value beyond any time text is not a duration.
    constexpr double kLongestSeconds = 100.0 * 365 * 24 * 3600;
    // A negative, NaN or infinite seconds value yields empty text, which FirstResultText skips on
    // to its next key.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kLongestSeconds) return {};
    return FormatTime(seconds);
}

// A member as result text: a string with line breaks read as spaces, a number as a duration.
std::string ResultText(const JsonValue& object, std::string_view key) {
    const JsonValue* value = JsonMember(object, key);
    if (!value) return {};
    // yt-dlp's "duration" comes as a number of seconds, so a numeric member becomes time text
    // rather than digits.
    if (value->IsNumber()) return SecondsAsTime(value->GetDouble());
    std::string text = JsonText(*value);
    // Titles can hold line breaks, and each is shown as a space on the single result row.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The first non-empty ResultText in the order of the keys.
std::string FirstResultText(const JsonValue& object, std::initializer_list<std::string_view> keys) {
    // Keys are tried in the order given, so callers list the preferred field first, such as
    // "duration_string" before the raw "duration".
    for (const std::string_view key : keys) {
        std::string text = ResultText(object, key);
        if (!text.empty()) return text;
    }
    return {};
}

std::vector<YouTubeResult> SearchWithYtdlp(std::string_view query, int wanted,
                                           const std::atomic<bool>* cancel) {
    const std::vector<std::string> args = YtdlpSearchArgs(wanted, query);
    LogWriteF("YT", "Running yt-dlp search for %d results", wanted);
    // A null `cancel` gives a check that never stops the run; otherwise yt-dlp is stopped once the
    // flag turns true.
    const std::string output = RunYtdlp(args, YtdlpRunKind::kSearch,
                                        [cancel] { return cancel != nullptr && cancel->load(); });
    // Only the output length is logged, never the query or the results.
    LogWriteF("YT", "Output length: %zu", output.size());
    return ParseYtdlpJsonLines(output);
}

bool SearchWithApi(const YouTubeSearchRequest& request, YouTubeSearchOutcome& outcome) {
    // No key means no API search, and RunYouTubeSearch falls back to yt-dlp.
    if (request.apiKey.empty()) return false;
    HttpLimits limits;
    limits.cancel = request.cancel;
    // The URL carries the key: it is never written anywhere.
    const std::string answer = HttpGetPlain(
        YouTubeApiSearchUrl(request.apiBase, request.apiKey, request.query, request.pageToken),
        limits);
    // An empty answer counts as a failed request, whatever the HTTP layer met.
    if (answer.empty()) return false;
    // Results are appended to `outcome.results`, and the next page token may be set even when this
    // returns false.
    return ParseApiSearchAnswer(answer, outcome.results, outcome.nextPageToken);
}

}  // namespace

bool IsValidYouTubeId(std::string_view id) {
    // The limit is 64 ASCII letters, digits, '_' or '-'; an empty id is refused.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

YouTubeUrl ParseYouTubeUrl(std::string_view text) {
    YouTubeUrl url;
    std::size_t at = 0;
    // "list=" is checked first, so a watch link carrying a playlist, such as "watch?v=X&list=Y",
    // is read as the playlist Y.
    if (text.size() >= 5 && (at = text.find("list=")) != std::string_view::npos) {
        url.isPlaylist = true;
        url.id = IdUntil(text, at + 5, "&# ");
    } else if (text.find("/channel/") != std::string_view::npos ||
               text.find("/@") != std::string_view::npos) {
        url.isChannel = true;
        at = text.find("/channel/");
        // "/channel/" wins over "/@"; for "/@name/videos" the id starts after the "@" and stops at
        // the slash, giving "name".
        const std::size_t start = at != std::string_view::npos ? at + 9 : text.find("/@") + 2;
        // A channel name ends at a slash as well as at a query or fragment, unlike a video id,
        // which ends at '&'.
        url.id = IdUntil(text, start, "/?# ");
        // A channel is searched as text, never put in a path: any name will do.
        url.ok = !url.id.empty();
        return url;
    } else if ((at = text.find("v=")) != std::string_view::npos) {
        url.id = IdUntil(text, at + 2, "&# ");
    } else if ((at = text.find(kShortLinkDomain)) != std::string_view::npos) {
        url.id = IdUntil(text, at + kShortLinkDomain.size(), "?# ");
    } else {
        // Text matching no known form is returned with ok false and an empty id.
        return url;
    }
    // Playlist, watch and short-link ids must pass IsValidYouTubeId, so "v=ab$c" is refused rather
    // than cleaned.
    url.ok = IsValidYouTubeId(url.id);
    return url;
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte is the longest the result can be, since every escape is "%XY".
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // The high nibble comes first, so a space (0x20) becomes "%20" and byte 0xC3 becomes
            // "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string DecodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        // A ';' more than 10 bytes past the '&' is not treated as an entity end, so a lone '&' in
        // a long title is copied as it is.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        std::string decoded;
        if (name == "amp")
            decoded = "&";
        else if (name == "lt")
            decoded = "<";
        else if (name == "gt")
            decoded = ">";
        else if (name == "quot")
            decoded = "\"";
        else if (name == "apos")
            decoded = "'";
        else if (name.size() > 1 && name[0] == '#') {
            // "&#x41;" reads hex digits after the 'x' and "&#65;" decimal ones; both give "A".
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long code = 0;
            const auto [ptr, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // Every digit must be used, and code points 0, above U+10FFFF or in the surrogate
            // range are refused; a refused reference stays as written.
            if (ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty() &&
                code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                AppendUtf8(decoded, static_cast<char32_t>(code));
            }
        }
        // An unknown name such as "&nbsp;" leaves `decoded` empty, so only the '&' is copied and
        // scanning goes on at the next byte.
        if (decoded.empty()) {
            out += text[i++];
            continue;
        }
        out += decoded;
        i = semi + 1;
    }
    return out;
}

std::string YouTubeApiSearchUrl(std::string_view apiBase, std::string_view apiKey,
                                std::string_view query, std::string_view pageToken) {
    std::string url = std::string(apiBase);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" + UrlEncode(query) +
           "&key=" + std::string(apiKey);
    // The first page carries no pageToken; the query and token are encoded but the key goes in
    // unchanged.
    if (!pageToken.empty()) url += "&pageToken=" + UrlEncode(pageToken);
    return url;
}

bool ParseApiSearchAnswer(std::string_view answer, std::vector<YouTubeResult>& results,
                          std::string& nextPageToken) {
    // The token is cleared first, so an answer that fails to parse leaves no stale token behind.
    nextPageToken.clear();
    JsonDocument doc;
    if (!ParseJson(answer, doc)) return false;
    nextPageToken = ResultText(doc, "nextPageToken");
    const JsonValue* items = JsonArrayMember(doc, "items");
    if (!items) return false;
    // `results` may already hold rows; success means at least one new row was appended.
    const std::size_t before = results.size();
    for (const JsonValue& item : items->GetArray()) {
        YouTubeResult result;
        if (const JsonValue* id = JsonObjectMember(item, "id")) {
            result.videoId = JsonString(*id, "videoId");
        }
        if (const JsonValue* snippet = JsonObjectMember(item, "snippet")) {
            result.title = DecodeHtmlEntities(ResultText(*snippet, "title"));
            result.channel = DecodeHtmlEntities(ResultText(*snippet, "channelTitle"));
        }
        // Items with no valid video id, such as channel or playlist hits, or with no title, are
        // dropped.
        if (IsValidYouTubeId(result.videoId) && !result.title.empty()) {
            results.push_back(std::move(result));
        }
    }
    return results.size() > before;
}

std::vector<YouTubeResult> ParseYtdlpJsonLines(std::string_view output) {
    std::vector<YouTubeResult> results;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        start = end + 1;
        // Blank lines and lines not opening a JSON object, such as messages yt-dlp prints, are
        // skipped.
        if (line.empty() || line.front() != '{') continue;
        JsonDocument doc;
        if (!ParseJson(line, doc)) continue;
        YouTubeResult result;
        result.videoId = JsonString(doc, "id");
        // The id falls back from "id" to "video_id" and then "display_id".
        if (result.videoId.empty()) result.videoId = JsonString(doc, "video_id");
        if (result.videoId.empty()) result.videoId = JsonString(doc, "display_id");
        result.title = FirstResultText(doc, {"title", "fulltitle"});
        result.channel = FirstResultText(doc, {"channel", "uploader", "uploader_id", "channel_id"});
        result.duration = FirstResultText(doc, {"duration_string", "duration"});
        if (IsValidYouTubeId(result.videoId) && !result.title.empty()) {
            results.push_back(std::move(result));
        }
    }
    return results;
}

// The generation, the "more" flag and the yt-dlp count are copied into the outcome up front, so
// that even a failed outcome can be matched to its request by Apply.
YouTubeSearchOutcome RunYouTubeSearch(const YouTubeSearchRequest& request) {
    YouTubeSearchOutcome outcome;
    outcome.generation = request.generation;
    outcome.more = request.more;
    outcome.ytdlpResultCount = request.ytdlpResultCount;

    if (request.playlist) {
        if (!IsYtdlpAvailable()) return outcome;
        const std::string output =
            RunYtdlp(YtdlpPlaylistArgs(request.webBase, request.query), YtdlpRunKind::kSearch,
                     [cancel = request.cancel] { return cancel != nullptr && cancel->load(); });
        outcome.results = ParseYtdlpJsonLines(output);
        // A playlist listing has no further pages and is ok only when it produced at least one
        // row.
        outcome.ok = !outcome.results.empty();
        return outcome;
    }

    const bool ytdlpPage = request.pageToken == kYtdlpPageToken;
    LogWriteF("YT", "Search: API key %s, yt-dlp %s", request.apiKey.empty() ? "no" : "yes",
              IsYtdlpAvailable() ? "yes" : "no");
    if (!ytdlpPage && SearchWithApi(request, outcome)) {
        outcome.ok = true;
        return outcome;
    }
    // A failed API attempt may have filled in a token or rows, and these are cleared before yt-dlp
    // takes over.
    outcome.results.clear();
    outcome.nextPageToken.clear();
    if (!IsYtdlpAvailable()) {
        LogWrite("YT", "No search method available");
        return outcome;
    }
    if (request.pageToken.empty()) {
        outcome.results = SearchWithYtdlp(request.query, kYtdlpPageSize, request.cancel);
        outcome.ytdlpResultCount = static_cast<int>(outcome.results.size());
        // A full first page of 50 suggests more exist, so the yt-dlp token is set; fewer than 50
        // ends the paging.
        if (outcome.ytdlpResultCount >= kYtdlpPageSize) outcome.nextPageToken = kYtdlpPageToken;
        outcome.ok = !outcome.results.empty();
        return outcome;
    }
    if (!ytdlpPage) {
        // An API page whose request failed: yt-dlp cannot continue the API's paging.
        LogWrite("YT", "No search method available");
        return outcome;
    }
    // With 50 already fetched, this asks for 100 and keeps only ids not yet shown.
    const int wanted = request.ytdlpResultCount + kYtdlpPageSize;
    std::vector<YouTubeResult> longer = SearchWithYtdlp(request.query, wanted, request.cancel);
    if (longer.empty()) return outcome;
    std::unordered_set<std::string> seen(request.shownIds.begin(), request.shownIds.end());
    for (YouTubeResult& result : longer) {
        // Inserting into `seen` also drops repeats within the longer list itself.
        if (seen.insert(result.videoId).second) outcome.results.push_back(std::move(result));
    }
    // The count advances to what was asked even when yt-dlp returned fewer rows.
    outcome.ytdlpResultCount = wanted;
    // Paging ends once a longer search brings nothing new, though the outcome is still ok.
    if (!outcome.results.empty()) outcome.nextPageToken = kYtdlpPageToken;
    outcome.ok = true;
    return outcome;
}

YouTubeSearchRequest YouTubeSearchState::MakeRequest() {
    YouTubeSearchRequest request;
    // The cancel pointer is left null; whoever runs the request on a worker sets it.
    request.generation = generation_;
    request.apiBase = apiBase;
    request.apiKey = apiKey;
    request.webBase = webBase;
    return request;
}

YouTubeSearchRequest YouTubeSearchState::BeginSearch(std::string_view query, bool playlist) {
    // Bumping the generation makes every outcome still in flight, a pending "more" included, fail
    // Apply's generation check.
    ++generation_;
    moreInFlight_ = false;
    results_.clear();
    nextPageToken_.clear();
    ytdlpResultCount_ = 0;
    playlistMode_ = playlist;
    if (playlist) {
        // A playlist listing keeps the last text query, and HasMore stays false while in playlist
        // mode.
        playlistId_ = std::string(query);
    } else {
        lastQuery_ = std::string(query);
        playlistId_.clear();
    }
    YouTubeSearchRequest request = MakeRequest();
    request.playlist = playlist;
    request.query = std::string(query);
    return request;
}

std::optional<YouTubeSearchRequest> YouTubeSearchState::BeginMore() {
    if (!HasMore() || moreInFlight_) return std::nullopt;
    moreInFlight_ = true;
    YouTubeSearchRequest request = MakeRequest();
    request.more = true;
    request.query = lastQuery_;
    request.pageToken = nextPageToken_;
    request.ytdlpResultCount = ytdlpResultCount_;
    request.shownIds.reserve(results_.size());
    // The shown ids go with the request so that a yt-dlp page can skip them on the worker without
    // touching this state.
    for (const YouTubeResult& result : results_) request.shownIds.push_back(result.videoId);
    return request;
}

bool YouTubeSearchState::Apply(YouTubeSearchOutcome outcome) {
    if (outcome.generation != generation_) return false;
    if (outcome.more) {
        // A "more" outcome arriving when none is awaited, such as one that arrived twice, is
        // dropped.
        if (!moreInFlight_) return false;
        moreInFlight_ = false;
        // A failed page ends the paging, so that reaching the last row does not retry forever.
        nextPageToken_ = outcome.ok ? outcome.nextPageToken : std::string();
        if (!outcome.ok) return true;
        ytdlpResultCount_ = outcome.ytdlpResultCount;
        for (YouTubeResult& result : outcome.results) results_.push_back(std::move(result));
        return true;
    }
    // A first-page outcome replaces the rows even when it failed, in which case the list ends up
    // empty.
    results_ = std::move(outcome.results);
    nextPageToken_ = outcome.nextPageToken;
    ytdlpResultCount_ = outcome.ytdlpResultCount;
    return true;
}

void YouTubeSearchState::Reset() {
    // Reset also bumps the generation, so searches still running when the dialog reopens are
    // ignored when they arrive.
    ++generation_;
    moreInFlight_ = false;
    results_.clear();
    nextPageToken_.clear();
    lastQuery_.clear();
    playlistMode_ = false;
    playlistId_.clear();
    ytdlpResultCount_ = 0;
}

}  // namespace corvellum
