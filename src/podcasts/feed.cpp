/*
 * Turns feed documents into episodes. FetchFeed checks and lower-cases the address, downloads it
 * with PerformHttpGet and, on a non-empty 2xx answer, hands the body to ParseFeed. ParseFeed
 * decodes bytes that are not plain UTF-8, then streams them through ReadXml into a FeedReader. The
 * reader appends an episode to the caller's vector as each item ends and keeps the channel title
 * aside. Enclosure and chapters links pass through WebUrlFrom, which uses ResolveUrl, IsWebUrl and
 * LowerCaseScheme so that only absolute http(s) addresses remain. FeedReport turns the
 * FetchDiagnostics gathered along the way into text.
 */
#include "podcasts/feed.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <span>

#include "common/xml_reader.h"
#include "podcasts/feed_text.h"
#include "storage/http_transfer.h"

namespace corvellum {
namespace {

// At most this many bytes of the response body are decoded into the diagnostics preview.
constexpr std::size_t kPreviewBytes = 400;

// Only the six ASCII white-space characters are cut, with no locale lookup. The view returned
// points into the caller's text, so it must not outlive it.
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
    // The first character must be a letter, and every one before the colon a letter, digit, '+',
    // '-' or '.'. So "mailto:x" gives true, "a/b:c" false because '/' comes first, and "C:\dir"
    // true, so a drive path counts as a scheme too.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char ch : url) {
        if (ch == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.') {
            return false;
        }
    }
    // No colon at all, as in a relative reference such as "ep1.mp3".
    return false;
}

// An attribute value from a feed as a fetchable URL, or empty. Links are escaped twice as often
// as text ("&amp;amp;"), so the second level is decoded here too.
std::string WebUrlFrom(std::string_view raw, std::string_view baseUrl) {
    // Decoding comes before trimming, so an encoded space such as "&#32;" at either end is cut as
    // well.
    const std::string decoded = DecodeXmlEntities(raw);
    const std::string_view value = Trim(decoded);
    if (value.empty()) return {};
    if (IsWebUrl(value)) return LowerCaseScheme(value);
    if (HasScheme(value)) return {};  // file:, ftp:, data: ... are never fetched
    const std::string resolved = ResolveUrl(baseUrl, value);
    return IsWebUrl(resolved) ? resolved : std::string();
}

// What an item's text elements become.
enum class Field {
    kTitle,
    kDescription,
    kSummary,
    kContent,
    kPubDate,
    kPublished,
    kUpdated,
    kGuid,
    kId,
    kDuration,
    // Not a field. It sizes seen_ and fields_, and kChannelTitle uses its value so that the
    // channel title never lands in fields_.
    kCount
};

// Reads RSS channels and Atom feeds as the parser walks them: the channel title before the first
// item, and for each item the first of each text element, its enclosure and chapters links.
class FeedReader : public XmlVisitor {
  public:
    // The base URL is held as a view and the vector by reference, so both must outlive the reader.
    // Episodes are appended to whatever the vector already holds.
    FeedReader(std::string_view baseUrl, std::vector<Episode>& episodes)
        : baseUrl_(baseUrl), episodes_(episodes) {}

    void StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) override {
        // The root is at depth 1. EndElement lowers depth_ only after its own checks, so the start
        // and end of one element see the same depth.
        ++depth_;
        if (capturing_) {
            // Markup inside a text element (HTML in a description) is kept as written.
            AppendStartTag(name, attributes);
            return;
        }
        // Only the root decides the dialect: "feed" with no namespace or the Atom one means Atom,
        // anything else means RSS, for the rest of the document.
        if (depth_ == 1)
            atom_ =
                name.local == "feed" && (name.ns.empty() || IsNamespace(name.ns, kAtomNamespace));
        // Outside an item. Items are recognised at any depth; the container is the Atom root, or
        // any "channel" element in RSS.
        if (itemDepth_ == 0) {
            if (name.local == (atom_ ? "entry" : "item")) {
                StartItem(name);
            } else if (atom_ ? depth_ == 1 : name.local == "channel") {
                containerDepth_ = depth_;
            } else if (itemTags_ == 0 && containerDepth_ > 0 && depth_ == containerDepth_ + 1 &&
                       name.local == "title" && !channelTitleSeen_) {
                // The channel title is the first "title" directly under the container, and only
                // before any item has started, so a title nested deeper is never taken.
                channelTitleSeen_ = true;
                Capture(kChannelTitle);
            }
            return;
        }
        // Inside an item (itemDepth_ > 0), element starts go to the field and link logic.
        ReadInItem(name, attributes);
    }

    void EndElement(const XmlName& name) override {
        // A capture ends at the end tag of the depth where it started. End tags nested inside it
        // are written back into the text, matching AppendStartTag.
        if (capturing_ && depth_ == captureDepth_) {
            EndCapture();
        } else if (capturing_) {
            text_ += "</";
            text_ += name.local;
            text_ += '>';
        } else if (depth_ == itemDepth_) {
            EndItem();
        }
        --depth_;
    }

    // Text outside a capture, such as white space between elements or unknown elements, is
    // dropped.
    void Text(std::string_view text) override {
        if (capturing_) text_ += text;
    }

    // Records where in text_ the first CDATA section began and where the last one ended;
    // EndCapture keeps only that span.
    void CdataBoundary(bool start) override {
        if (!capturing_) return;
        if (start && cdataFirst_ == std::string::npos) cdataFirst_ = text_.size();
        if (!start) cdataLast_ = text_.size();
    }

    int itemTags() const { return itemTags_; }
    // True once a channel element (RSS) or the Atom root has been seen.
    bool hasChannel() const { return containerDepth_ > 0; }
    const std::string& channelTitle() const { return channelTitle_; }

  private:
    static constexpr int kChannelTitle = static_cast<int>(Field::kCount);

    // Resets the per-item state. seen_ lets each field take only its first element, links_ counts
    // enclosure tries, and itemNs_ becomes the namespace that item fields must share.
    void StartItem(const XmlName& name) {
        itemDepth_ = depth_;
        itemNs_ = name.ns;
        ++itemTags_;
        episode_ = Episode();
        seen_.fill(false);
        links_ = 0;
    }

    // itemDepth_ is cleared first so that later elements are read as outside an item again.
    void EndItem() {
        itemDepth_ = 0;
        Episode& e = episode_;
        e.description = Get(Field::kDescription);
        // Atom has no description element, so kDescription stays empty there. Summary and then
        // content stand in for it, and published and then updated stand in for the date.
        if (atom_) {
            e.description = Get(Field::kSummary);
            if (e.description.empty()) e.description = Get(Field::kContent);
            e.pubDate = Get(Field::kPublished);
            if (e.pubDate.empty()) e.pubDate = Get(Field::kUpdated);
            e.guid = Get(Field::kId);
        } else {
            e.pubDate = Get(Field::kPubDate);
            e.guid = Get(Field::kGuid);
        }
        e.title = Get(Field::kTitle);
        // An itunes duration of "1:02:03" gives 3723 seconds; a missing one gives 0.
        e.durationSeconds = DurationSeconds(Get(Field::kDuration));
        // The episode is kept only with both an enclosure and a title. A rejected one is
        // overwritten by the next StartItem.
        if (!e.enclosureUrl.empty() && !e.title.empty()) episodes_.push_back(std::move(e));
        // Get moved out only the fields this dialect uses. The others (for RSS, summary and the
        // like) may still hold text and are cleared here before the next item.
        for (std::string& text : fields_) text.clear();
    }

    // Moves the text out. EndItem clears every slot afterwards, so nothing carries over to the
    // next item.
    std::string Get(Field field) { return std::move(fields_[static_cast<int>(field)]); }

    // The field an element of an item fills, or -1.
    int FieldOf(const XmlName& name) const {
        // An element from a namespace other than the item's is a field only when it is the itunes
        // duration. For example, a title element in any other namespace is ignored.
        if (name.ns != itemNs_) {
            const bool duration =
                name.local == "duration" && IsNamespace(name.ns, kItunesNamespace);
            return duration ? static_cast<int>(Field::kDuration) : -1;
        }
        static constexpr std::pair<std::string_view, Field> kRss[] = {
            {"title", Field::kTitle},
            {"description", Field::kDescription},
            {"pubDate", Field::kPubDate},
            {"guid", Field::kGuid}};
        static constexpr std::pair<std::string_view, Field> kAtom[] = {
            {"title", Field::kTitle},     {"summary", Field::kSummary},
            {"content", Field::kContent}, {"published", Field::kPublished},
            {"updated", Field::kUpdated}, {"id", Field::kId}};
        // Linear search over at most six names per dialect.
        for (const auto& [local, field] :
             atom_ ? std::span<const std::pair<std::string_view, Field>>(kAtom)
                   : std::span<const std::pair<std::string_view, Field>>(kRss)) {
            if (name.local == local) return static_cast<int>(field);
        }
        return -1;
    }

    void ReadInItem(const XmlName& name, std::span<const XmlAttribute> attributes) {
        if (const int field = FieldOf(name); field >= 0) {
            // The first element of a kind counts, even an empty one.
            if (!seen_[field]) {
                seen_[field] = true;
                Capture(field);
            }
            return;
        }
        // Real items carry one to three enclosures; a flood of broken ones is not read further.
        constexpr int kMaxLinks = 16;
        // An enclosure must share the item's namespace. In RSS it is an "enclosure" element; in
        // Atom it is a "link" whose rel, once trimmed, is exactly "enclosure".
        const bool enclosure =
            name.ns == itemNs_ &&
            (atom_ ? name.local == "link" &&
                         Trim(FindXmlAttribute(attributes, "rel").value_or("")) == "enclosure"
                   : name.local == "enclosure");
        // Tries stop once a usable URL is found. An enclosure whose url is missing or not http(s)
        // leaves enclosureUrl empty, so the next one is tried, up to kMaxLinks in all.
        if (enclosure && episode_.enclosureUrl.empty() && links_ < kMaxLinks) {
            ++links_;
            if (const auto url = FindXmlAttribute(attributes, atom_ ? "href" : "url", true)) {
                episode_.enclosureUrl = WebUrlFrom(*url, baseUrl_);
            }
        } else if (name.local == "chapters" && IsNamespace(name.ns, kPodcastNamespace) &&
                   episode_.chaptersUrl.empty()) {
            // Only the first podcast:chapters element with a usable url counts; one that fails
            // WebUrlFrom leaves room for a later one.
            if (const auto url = FindXmlAttribute(attributes, "url", true)) {
                episode_.chaptersUrl = WebUrlFrom(*url, baseUrl_);
            }
        }
    }

    // Starts collecting text for the field (or kChannelTitle) until the end tag at the current
    // depth, with the CDATA marks reset for this element.
    void Capture(int field) {
        capturing_ = true;
        captureDepth_ = depth_;
        captureField_ = field;
        text_.clear();
        cdataFirst_ = std::string::npos;
        cdataLast_ = std::string::npos;
    }

    void EndCapture() {
        capturing_ = false;
        // Text that holds a CDATA section is the sections' text: the white space that lays out
        // the element around it is not part of it.
        if (cdataFirst_ != std::string::npos && cdataLast_ != std::string::npos &&
            cdataLast_ >= cdataFirst_) {
            // The tail is erased before the head so that cdataLast_ still indexes the unshifted
            // string. For example, " \n<![CDATA[Hi]]>\n " keeps "Hi".
            text_.erase(cdataLast_);
            text_.erase(0, cdataFirst_);
        }
        // Many feeds escape their text twice ("&amp;lt;"): the second level is decoded too.
        std::string text =
            text_.find('&') == std::string::npos ? std::move(text_) : DecodeXmlEntities(text_);
        text_.clear();
        if (captureField_ == kChannelTitle) {
            channelTitle_ = std::move(text);
        } else {
            fields_[captureField_] = std::move(text);
        }
    }

    // Rebuilds a start tag from the parsed name and attributes. Only local names are kept, and '"'
    // and '&' in values are written as entities, which the entity pass in EndCapture decodes
    // again.
    void AppendStartTag(const XmlName& name, std::span<const XmlAttribute> attributes) {
        text_ += '<';
        text_ += name.local;
        for (const XmlAttribute& attribute : attributes) {
            text_ += ' ';
            text_ += attribute.name.local;
            text_ += "=\"";
            for (const char c : attribute.value) {
                if (c == '"') {
                    text_ += "&quot;";
                } else if (c == '&') {
                    text_ += "&amp;";
                } else {
                    text_ += c;
                }
            }
            text_ += '"';
        }
        text_ += '>';
    }

    std::string_view baseUrl_;
    std::vector<Episode>& episodes_;
    int depth_ = 0;
    bool atom_ = false;
    // Depth of the channel (RSS) or of the root (Atom); 0 until one is seen.
    int containerDepth_ = 0;
    bool channelTitleSeen_ = false;
    std::string channelTitle_;
    // Depth of the open item; 0 outside items.
    int itemDepth_ = 0;
    std::string itemNs_;
    // Count of item starts, whether or not they became episodes; it is reported as itemTags.
    int itemTags_ = 0;
    Episode episode_;
    std::array<bool, static_cast<int>(Field::kCount)> seen_{};
    std::array<std::string, static_cast<int>(Field::kCount)> fields_;
    int links_ = 0;
    bool capturing_ = false;
    int captureDepth_ = 0;
    // A Field index, or kChannelTitle.
    int captureField_ = 0;
    std::string text_;
    std::size_t cdataFirst_ = std::string::npos;  // where in text_ the first CDATA section began
    std::size_t cdataLast_ = std::string::npos;   // and where the last one ended
};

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
    // Without a valid scheme before the first colon nothing changes, so "Ex/a:b" is returned as
    // given.
    if (colon == std::string::npos || !HasScheme(url)) return out;
    for (std::size_t i = 0; i < colon; ++i) {
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    }
    return out;
}

std::string ResolveUrl(std::string_view base, std::string_view ref) {
    // An absolute ref is returned unchanged even when it is not http(s); WebUrlFrom rejects those
    // before it calls this.
    if (HasScheme(ref)) return std::string(ref);
    if (!HasScheme(base)) return {};
    const std::string baseText(base), refText(ref);
    // c_str() would cut the text at an embedded NUL and libcurl would parse a different URL, so
    // such input gives an empty result.
    if (baseText.find('\0') != std::string::npos || refText.find('\0') != std::string::npos) {
        return {};
    }
    // unique_ptr with curl_url_cleanup frees the handle on every return path.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return {};
    // Setting the ref on a handle that already holds the base makes libcurl resolve it relative to
    // that base. CURLU_ALLOW_SPACE accepts spaces instead of failing on them.
    if (curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), CURLU_ALLOW_SPACE) !=
            CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, refText.c_str(), CURLU_ALLOW_SPACE) !=
            CURLUE_OK) {
        return {};
    }
    char* joined = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &joined, 0) != CURLUE_OK || !joined) return {};
    std::string result(joined);
    // The joined string belongs to libcurl and is freed with curl_free once it has been copied.
    curl_free(joined);
    return result;
}

bool ParseFeed(std::string_view bytes, std::string_view feedUrl, std::string& title,
               std::vector<Episode>& episodes, FetchDiagnostics* diagnostics) {
    // The vector is emptied first, so a failed or itemless parse leaves it empty rather than
    // holding the previous feed.
    episodes.clear();
    // Most feeds are UTF-8 already: read them where they lie instead of copying megabytes.
    std::string decoded;
    std::string_view text = bytes;
    // This is false for a BOM, a non-UTF-8 declaration, invalid UTF-8 or a NUL, and
    // DecodeFeedBytes converts those cases. decoded must stay alive while text views it.
    if (!FeedBytesAreUtf8(bytes)) {
        decoded = DecodeFeedBytes(bytes);
        text = decoded;
    }
    // A document that breaks off or is not well-formed further on keeps the items read before.
    FeedReader reader(feedUrl, episodes);
    ReadXml(text, reader);
    // The channel title counts only in a feed with items; a feed without any keeps the old one.
    if (reader.hasChannel() && reader.itemTags() > 0) title = reader.channelTitle();
    if (diagnostics) {
        diagnostics->itemTags = reader.itemTags();
        diagnostics->episodesExtracted = static_cast<std::int32_t>(episodes.size());
    }
    // True only when the vector, cleared above, now holds at least one episode.
    return !episodes.empty();
}

bool FetchFeed(std::string_view url, std::string& title, std::vector<Episode>& episodes,
               std::string_view userName, std::string_view password, FetchDiagnostics* diagnostics,
               const HttpLimits& limits) {
    episodes.clear();
    const std::string target = LowerCaseScheme(Trim(url));
    if (!IsWebUrl(target)) {
        // Fails before any network use, with only errorText filled in.
        if (diagnostics) diagnostics->errorText = std::string(kUnsupportedUrlSchemeText);
        return false;
    }
    HttpTransferRequest request;
    request.url = target;
    request.sendAccept = false;
    // Credentials go along when either part is non-empty, so a user name with an empty password is
    // still sent.
    if (!userName.empty() || !password.empty()) {
        request.credentials = HttpCredentials{std::string(userName), std::string(password)};
    }
    request.limits = limits;
    const HttpTransferResult result = PerformHttpGet(request);
    // Diagnostics are filled before the success test, so FeedReport can still describe a failed
    // fetch.
    if (diagnostics) {
        diagnostics->status = result.status;
        diagnostics->errorCode = result.errorCode;
        diagnostics->errorText = HttpErrorText(result.errorCode);
        diagnostics->bytesReceived = result.body.size();
        diagnostics->preview =
            DecodeHttpBody(std::string_view(result.body).substr(0, kPreviewBytes));
        diagnostics->movedTo = result.movedTo;
    }
    // An error page or half a feed is not the feed: its items (if any) would replace the list.
    if (result.errorCode != 0 || result.status < 200 || result.status > 299 ||
        result.body.empty()) {
        return false;
    }
    // episodes was cleared at the start, so every early return leaves it empty.
    return ParseFeed(result.body, target, title, episodes, diagnostics);
}

// Lines end in CR LF. Status 0 means no HTTP answer came. A network error shows its code and text;
// otherwise errorText alone (such as the unsupported-scheme text) appears as "Error:".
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
