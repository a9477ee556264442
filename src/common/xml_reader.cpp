#include "common/xml_reader.h"

// Debian's expat is built with DTD support; its header declares the entity limits only then.
#define XML_DTD 1
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace corvellum {
namespace {

constexpr std::string_view kOldPodcastNamespace =
    "https://github.com/Podcastindex-org/podcast-namespace/blob/main/docs/1.0.md";

struct Binding {
    std::string prefix;  // empty: the default namespace
    std::string uri;
};

// Prefixes some feeds use without declaring them.
std::string_view WellKnownNamespace(std::string_view prefix) {
    if (prefix == "itunes") return kItunesNamespace;
    if (prefix == "podcast") return kPodcastNamespace;
    if (prefix == "atom") return kAtomNamespace;
    return {};
}

class Reader {
  public:
    explicit Reader(XmlVisitor& visitor) : visitor_(visitor) {}

    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Reader*>(data)->Start(name, attributes);
    }
    static void OnEnd(void* data, const XML_Char*) { static_cast<Reader*>(data)->End(); }
    static void OnText(void* data, const XML_Char* text, int length) {
        static_cast<Reader*>(data)->visitor_.Text(
            std::string_view(text, static_cast<std::size_t>(length)));
    }
    // Entities the document declares are passed here instead of being expanded (a default
    // handler is set), and so are undeclared ones such as &nbsp;.
    static void OnSkippedEntity(void* data, const XML_Char* name, int isParameter) {
        if (isParameter) return;
        Reader* reader = static_cast<Reader*>(data);
        std::string text = "&";
        text += name;
        text += ';';
        reader->visitor_.Text(text);
    }
    // Everything else in the document lands here; of it only a reference to an external entity
    // (never fetched) is text, kept as written like the others.
    static void OnDefault(void* data, const XML_Char* text, int length) {
        const std::string_view piece(text, static_cast<std::size_t>(length));
        Reader* reader = static_cast<Reader*>(data);
        if (!reader->names_.empty() && piece.size() > 2 && piece.front() == '&' &&
            piece.back() == ';') {
            reader->visitor_.Text(piece);
        }
    }
    static void OnCdataStart(void* data) {
        static_cast<Reader*>(data)->visitor_.CdataBoundary(true);
    }
    static void OnCdataEnd(void* data) {
        static_cast<Reader*>(data)->visitor_.CdataBoundary(false);
    }

  private:
    // The URI bound to `prefix` by the innermost declaration.
    std::string_view Resolve(std::string_view prefix) const {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (it->prefix == prefix) return it->uri;
        }
        return prefix.empty() ? std::string_view() : WellKnownNamespace(prefix);
    }

    XmlName Split(std::string_view qualified, bool isAttribute) const {
        const std::size_t colon = qualified.find(':');
        if (colon == std::string_view::npos) {
            // Unprefixed attributes are in no namespace; unprefixed elements in the default one.
            return {isAttribute ? std::string_view() : Resolve({}), qualified};
        }
        return {Resolve(qualified.substr(0, colon)), qualified.substr(colon + 1)};
    }

    void Start(const XML_Char* name, const XML_Char** attributes) {
        std::size_t declared = 0;
        for (const XML_Char** a = attributes; *a; a += 2) {
            const std::string_view attribute = a[0];
            if (attribute == "xmlns") {
                bindings_.push_back({std::string(), a[1]});
                ++declared;
            } else if (attribute.starts_with("xmlns:")) {
                bindings_.push_back({std::string(attribute.substr(6)), a[1]});
                ++declared;
            }
        }
        scopes_.push_back(declared);
        names_.emplace_back(name);
        attributes_.clear();
        for (const XML_Char** a = attributes; *a; a += 2) {
            const std::string_view attribute = a[0];
            if (attribute == "xmlns" || attribute.starts_with("xmlns:")) continue;
            attributes_.push_back({Split(attribute, true), a[1]});
        }
        visitor_.StartElement(Split(names_.back(), false), attributes_);
    }

    void End() {
        if (names_.empty()) return;
        visitor_.EndElement(Split(names_.back(), false));
        names_.pop_back();
        bindings_.resize(bindings_.size() - scopes_.back());
        scopes_.pop_back();
    }

    XmlVisitor& visitor_;
    std::vector<Binding> bindings_;
    std::vector<std::size_t> scopes_;  // bindings declared by each open element
    std::vector<std::string> names_;   // the open elements' qualified names
    std::vector<XmlAttribute> attributes_;
};

// The URI without trailing slashes, compared without regard to letter case: this runs for
// elements of every item, so it allocates nothing.
bool SameUri(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == '/') a.remove_suffix(1);
    while (!b.empty() && b.back() == '/') b.remove_suffix(1);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool IsNamespace(std::string_view uri, std::string_view known) {
    if (uri.empty()) return false;
    if (SameUri(uri, known)) return true;
    return known == kPodcastNamespace && SameUri(uri, kOldPodcastNamespace);
}

std::optional<std::string_view> FindXmlAttribute(std::span<const XmlAttribute> attributes,
                                                 std::string_view name, bool ignoreCase) {
    for (const XmlAttribute& attribute : attributes) {
        if (!attribute.name.ns.empty()) continue;
        const std::string_view given = attribute.name.local;
        const bool same =
            ignoreCase ? given.size() == name.size() &&
                             std::equal(given.begin(), given.end(), name.begin(),
                                        [](char a, char b) {
                                            return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b));
                                        })
                       : given == name;
        if (same) return attribute.value;
    }
    return std::nullopt;
}

bool ForEachXmlElement(std::string_view utf8, std::string_view local,
                       const std::function<void(std::span<const XmlAttribute>)>& visit) {
    class Visitor : public XmlVisitor {
      public:
        Visitor(std::string_view local,
                const std::function<void(std::span<const XmlAttribute>)>& visit)
            : local_(local), visit_(visit) {}
        void StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) override {
            if (name.local == local_) visit_(attributes);
        }
        void EndElement(const XmlName&) override {}
        void Text(std::string_view) override {}

      private:
        std::string_view local_;
        const std::function<void(std::span<const XmlAttribute>)>& visit_;
    } visitor(local, visit);
    return ReadXml(utf8, visitor);
}

bool ReadXml(std::string_view utf8, XmlVisitor& visitor) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    Reader reader(visitor);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, &Reader::OnStart, &Reader::OnEnd);
    XML_SetCharacterDataHandler(parser, &Reader::OnText);
    XML_SetSkippedEntityHandler(parser, &Reader::OnSkippedEntity);
    XML_SetCdataSectionHandler(parser, &Reader::OnCdataStart, &Reader::OnCdataEnd);
    // A default handler turns off the expansion of declared entities in text.
    XML_SetDefaultHandler(parser, &Reader::OnDefault);
    // As if an unread external DTD were there: an undeclared entity (&nbsp; in a feed) is then
    // skipped instead of ending the document. It is never fetched: there is no handler for it.
    XML_UseForeignDTD(parser, XML_TRUE);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Entities in attribute values are still expanded; expat bounds how far they may grow.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 20.0f);

    // Expat copies each piece into its own buffer: pieces of 64 KiB keep that buffer small and
    // in cache.
    constexpr std::size_t kPiece = 1 << 16;
    bool ok = true;
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(kPiece, utf8.size() - at);
        const bool last = at + length == utf8.size();
        if (XML_Parse(parser, utf8.data() + at, static_cast<int>(length), last) ==
            XML_STATUS_ERROR) {
            ok = false;
            break;
        }
        at += length;
    } while (at < utf8.size());
    XML_ParserFree(parser);
    return ok;
}

}  // namespace corvellum
