#include "podcasts/opml.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/xml_reader.h"
#include "podcasts/feed.h"
#include "podcasts/feed_text.h"
#include "settings/atomic_file.h"

namespace corvellum {
namespace {

// XML cannot carry control characters other than tab and line breaks; a name holding one would
// make the whole file unreadable to other programs.
void AppendEscaped(std::string& out, std::string_view text, bool escapeApostrophe) {
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += escapeApostrophe ? "&apos;" : "'";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
                    out += ' ';
                } else {
                    out += ch;
                }
        }
    }
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool HasControlCharacter(std::string_view text) {
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
    }
    return false;
}

}  // namespace

std::string OpmlText(const std::vector<PodcastSubscription>& subscriptions) {
    std::string out = "\xEF\xBB\xBF";
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<opml version=\"2.0\">\n";
    out += "  <head>\n";
    out += "    <title>Corvellum Podcast Subscriptions</title>\n";
    out += "  </head>\n";
    out += "  <body>\n";
    for (const PodcastSubscription& s : subscriptions) {
        out += "    <outline type=\"rss\" text=\"";
        AppendEscaped(out, s.name, true);
        out += "\" xmlUrl=\"";
        AppendEscaped(out, s.feedUrl, false);
        out += "\"/>\n";
    }
    out += "  </body>\n";
    out += "</opml>\n";
    return out;
}

bool WriteOpmlFile(const std::filesystem::path& path,
                   const std::vector<PodcastSubscription>& subscriptions) {
    return WriteFileAtomically(path, OpmlText(subscriptions));
}

std::vector<FeedOutline> ParseOpml(std::string_view bytes) {
    std::vector<FeedOutline> outlines;
    ForEachXmlElement(
        DecodeFeedBytes(bytes), "outline", [&](std::span<const XmlAttribute> attributes) {
            const auto rawUrl = FindXmlAttribute(attributes, "xmlUrl", true);
            if (!rawUrl) return;
            const std::string url = LowerCaseScheme(Trimmed(*rawUrl));
            if (url.empty() || !IsWebUrl(url) || HasControlCharacter(url)) return;
            std::string title(
                FindXmlAttribute(attributes, "text", true).value_or(std::string_view()));
            if (title.empty()) {
                title = FindXmlAttribute(attributes, "title", true).value_or(std::string_view());
            }
            outlines.push_back({std::move(title), url});
        });
    return outlines;
}

std::vector<FeedOutline> ReadOpmlFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxOpmlBytes) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size) return {};
    return ParseOpml(bytes);
}

}  // namespace corvellum
