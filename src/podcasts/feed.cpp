#include "podcasts/feed.h"

#include <curl/curl.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "podcasts/feed_text.h"
#include "storage/http_transfer.h"

namespace corvellum {
namespace {

constexpr std::size_t kPreviewBytes = 400;

std::string_view Trim(std::string_view text) {
    auto isSpace = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A scheme ("mailto:", "file:") before any "/", "?" or "#".
bool HasScheme(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char ch : url) {
        if (ch == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.') {
            return false;
        }
    }
    return false;
}

// An attribute value from a feed as a fetchable URL, or empty.
std::string WebUrlFrom(std::string_view raw, std::string_view baseUrl) {
    const std::string decoded = DecodeXmlEntities(raw);
    const std::string_view value = Trim(decoded);
    if (value.empty()) return {};
    if (IsWebUrl(value)) return LowerCaseScheme(value);
    if (HasScheme(value)) return {};  // file:, ftp:, data: ... are never fetched
    const std::string resolved = ResolveUrl(baseUrl, value);
    return IsWebUrl(resolved) ? resolved : std::string();
}

// The url-like attribute of the first element `open` in `item` whose start tag carries it and,
// when `rel` is given, whose rel attribute equals it.
std::string LinkAttribute(std::string_view item, std::string_view open, std::string_view attribute,
                          std::string_view rel, std::string_view baseUrl) {
    // Real items carry one to three enclosures; a flood of broken ones is not read further.
    constexpr int kMaxElements = 16;
    int seen = 0;
    for (std::size_t pos = item.find(open); pos != std::string_view::npos && seen < kMaxElements;
         pos = item.find(open, pos + open.size()), ++seen) {
        // "<enclosure" must not take "<enclosures>" or a longer name.
        const std::size_t after = pos + open.size();
        if (after < item.size() && !std::isspace(static_cast<unsigned char>(item[after])) &&
            item[after] != '/' && item[after] != '>') {
            continue;
        }
        const std::size_t end = StartTagEnd(item, pos);
        if (end == std::string_view::npos) continue;
        const std::string_view tag = item.substr(pos, end - pos);
        if (!rel.empty()) {
            const auto relValue = AttributeValue(tag, "rel");
            if (!relValue || Trim(*relValue) != rel) continue;
        }
        if (const auto value = AttributeValue(tag, attribute)) {
            std::string url = WebUrlFrom(*value, baseUrl);
            if (!url.empty()) return url;
        }
    }
    return {};
}

struct FeedSyntax {
    std::string_view container;     // "<channel" or "<feed"
    std::string_view containerEnd;  // "</channel>" or "</feed>"
    std::string_view itemOpen;      // "<item" or "<entry"
    std::string_view itemClose;     // "</item>" or "</entry>"
    bool atom = false;
};

constexpr FeedSyntax kRss{"<channel", "</channel>", "<item", "</item>", false};
constexpr FeedSyntax kAtom{"<feed", "</feed>", "<entry", "</entry>", true};

// Atom feeds have no <item>; some podcasts publish only Atom.
const FeedSyntax& SyntaxOf(std::string_view text) {
    if (text.find("<item") == std::string_view::npos && text.find("<feed") != std::string::npos &&
        text.find("<entry") != std::string_view::npos) {
        return kAtom;
    }
    return kRss;
}

std::string FirstTagText(std::string_view item, std::string_view a, std::string_view b) {
    std::string text = TagText(item, a);
    if (text.empty()) text = TagText(item, b);
    return text;
}

Episode ReadItem(std::string_view item, const FeedSyntax& syntax, std::string_view baseUrl) {
    Episode episode;
    episode.title = TagText(item, "title");
    if (syntax.atom) {
        episode.description = FirstTagText(item, "summary", "content");
        episode.pubDate = FirstTagText(item, "published", "updated");
        episode.guid = TagText(item, "id");
        episode.enclosureUrl = LinkAttribute(item, "<link", "href", "enclosure", baseUrl);
    } else {
        episode.description = TagText(item, "description");
        episode.pubDate = TagText(item, "pubDate");
        episode.guid = TagText(item, "guid");
        episode.enclosureUrl = EnclosureUrl(item, baseUrl);
    }
    episode.durationSeconds = DurationSeconds(TagText(item, "itunes:duration"));
    episode.chaptersUrl = ChaptersUrl(item, baseUrl);
    return episode;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string LowerCaseScheme(std::string_view url) {
    std::string out(url);
    const std::size_t colon = out.find(':');
    if (colon == std::string::npos || !HasScheme(url)) return out;
    for (std::size_t i = 0; i < colon; ++i) {
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    }
    return out;
}

std::string ResolveUrl(std::string_view base, std::string_view ref) {
    if (HasScheme(ref)) return std::string(ref);
    if (!HasScheme(base)) return {};
    const std::string baseText(base), refText(ref);
    if (baseText.find('\0') != std::string::npos || refText.find('\0') != std::string::npos) {
        return {};
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return {};
    if (curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), CURLU_ALLOW_SPACE) !=
            CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, refText.c_str(), CURLU_ALLOW_SPACE) !=
            CURLUE_OK) {
        return {};
    }
    char* joined = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &joined, 0) != CURLUE_OK || !joined) return {};
    std::string result(joined);
    curl_free(joined);
    return result;
}

std::string EnclosureUrl(std::string_view item, std::string_view baseUrl) {
    return LinkAttribute(item, "<enclosure", "url", {}, baseUrl);
}

std::string ChaptersUrl(std::string_view item, std::string_view baseUrl) {
    return LinkAttribute(item, "<podcast:chapters", "url", {}, baseUrl);
}

bool ParseFeed(std::string_view bytes, std::string_view feedUrl, std::string& title,
               std::vector<Episode>& episodes, FetchDiagnostics* diagnostics) {
    episodes.clear();
    // Most feeds are UTF-8 already: read them where they lie instead of copying megabytes.
    std::string decoded;
    std::string_view text = bytes;
    if (!FeedBytesAreUtf8(bytes)) {
        decoded = DecodeFeedBytes(bytes);
        text = decoded;
    }
    const FeedSyntax& syntax = SyntaxOf(text);

    // The channel title sits before the first item; a feed without items keeps the old title.
    // The closing tag is looked for from the end: near there in any feed, so a large feed is not
    // scanned once more just to find it.
    if (const std::size_t open = text.find(syntax.container); open != std::string_view::npos) {
        const std::size_t firstItem = text.find(syntax.itemOpen, open);
        const std::size_t close = text.rfind(syntax.containerEnd);
        if (firstItem != std::string_view::npos && close != std::string_view::npos &&
            close > firstItem) {
            title = TagText(text.substr(open, firstItem - open), "title");
        }
    }

    std::int32_t itemTags = 0;
    // Every search goes on from where the previous item ended: the scan stays linear however
    // many items the feed has.
    std::size_t pos = 0;
    while (pos + syntax.itemOpen.size() <= text.size()) {
        const std::size_t start = text.find(syntax.itemOpen, pos);
        if (start == std::string_view::npos) break;
        ++itemTags;
        const std::size_t end = text.find(syntax.itemClose, start);
        if (end == std::string_view::npos) break;
        const std::string_view item = text.substr(start, end + syntax.itemClose.size() - start);
        pos = end;
        Episode episode = ReadItem(item, syntax, feedUrl);
        if (!episode.enclosureUrl.empty() && !episode.title.empty()) {
            episodes.push_back(std::move(episode));
        }
    }
    if (diagnostics) {
        diagnostics->itemTags = itemTags;
        diagnostics->episodesExtracted = static_cast<std::int32_t>(episodes.size());
    }
    return !episodes.empty();
}

bool FetchFeed(std::string_view url, std::string& title, std::vector<Episode>& episodes,
               std::string_view userName, std::string_view password, FetchDiagnostics* diagnostics,
               const HttpLimits& limits) {
    episodes.clear();
    const std::string target = LowerCaseScheme(Trim(url));
    if (!IsWebUrl(target)) {
        if (diagnostics) diagnostics->errorText = std::string(kUnsupportedUrlSchemeText);
        return false;
    }
    HttpTransferRequest request;
    request.url = target;
    request.sendAccept = false;
    if (!userName.empty() || !password.empty()) {
        request.credentials = HttpCredentials{std::string(userName), std::string(password)};
    }
    request.limits = limits;
    const HttpTransferResult result = PerformHttpGet(request);
    if (diagnostics) {
        diagnostics->status = result.status;
        diagnostics->errorCode = result.errorCode;
        diagnostics->errorText = HttpErrorText(result.errorCode);
        diagnostics->bytesReceived = result.body.size();
        diagnostics->preview =
            DecodeHttpBody(std::string_view(result.body).substr(0, kPreviewBytes));
    }
    // An error page or half a feed is not the feed: its items (if any) would replace the list.
    if (result.errorCode != 0 || result.status < 200 || result.status > 299 ||
        result.body.empty()) {
        return false;
    }
    return ParseFeed(result.body, target, title, episodes, diagnostics);
}

std::string FeedReport(std::string_view url, const FetchDiagnostics& d) {
    std::string report = "Feed URL:\r\n";
    report.append(url);
    report += "\r\n\r\nHTTP status: ";
    report += d.status == 0 ? std::string("(not reached)") : std::to_string(d.status);
    report += "\r\n";
    if (d.errorCode != 0) {
        report += "Network error: " + std::to_string(d.errorCode);
        if (!d.errorText.empty()) report += " - " + d.errorText;
        report += "\r\n";
    } else if (!d.errorText.empty()) {
        report += "Error: " + d.errorText + "\r\n";
    }
    report += "Bytes received: " + std::to_string(d.bytesReceived) + "\r\n";
    report += "<item> tags in XML: " + std::to_string(d.itemTags) + "\r\n";
    report += "Episodes extracted (had audio URL + title): " + std::to_string(d.episodesExtracted) +
              "\r\n";
    if (!d.preview.empty()) {
        report += "\r\nResponse preview (first 400 chars):\r\n" + d.preview;
    }
    return report;
}

}  // namespace corvellum
