// Reading XML documents (feeds, OPML) with expat, streamed: the reader hands each start tag,
// end tag and piece of text to a visitor as it goes, so a large feed is never held as a tree.
// No DTD is loaded, no external entity is fetched and entities declared in a document are not
// expanded in text (a reference stays as written), so an entity bomb cannot grow. Namespace
// prefixes are resolved to their URIs by the declarations in scope; a well-known prefix that a
// document uses without declaring it (itunes:, podcast:, atom:, as some feeds do) still gets its
// usual namespace.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace corvellum {

inline constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
inline constexpr std::string_view kItunesNamespace = "http://www.itunes.com/dtds/podcast-1.0.dtd";
inline constexpr std::string_view kPodcastNamespace = "https://podcastindex.org/namespace/1.0";

// A name with its namespace: `ns` is the namespace URI as declared, empty for none.
struct XmlName {
    std::string_view ns;
    std::string_view local;
};

struct XmlAttribute {
    XmlName name;
    std::string_view value;  // references decoded
};

class XmlVisitor {
  public:
    virtual ~XmlVisitor() = default;
    virtual void StartElement(const XmlName& name, std::span<const XmlAttribute> attributes) = 0;
    virtual void EndElement(const XmlName& name) = 0;
    // Character data (CDATA sections as they stand; an undeclared or unexpanded entity reference
    // as written, "&name;"), possibly in several pieces.
    virtual void Text(std::string_view text) = 0;
    // Where a CDATA section starts and ends, for readers that treat its text apart.
    virtual void CdataBoundary(bool /*start*/) {}
};

// True when `uri` names the namespace `known`, read loosely as feeds write it: letter case and
// a trailing "/" do not matter, and the podcast namespace's older address counts too.
bool IsNamespace(std::string_view uri, std::string_view known);

// Reads the UTF-8 document (any encoding declaration is ignored: the caller converted the bytes).
// True when the whole document was well-formed; false at the first error, after everything
// before it was handed to the visitor.
bool ReadXml(std::string_view utf8, XmlVisitor& visitor);

// The value of the attribute `name` in no namespace; letter case of the name ignored when asked
// (some exports write "xmlURL" for "xmlUrl").
std::optional<std::string_view> FindXmlAttribute(std::span<const XmlAttribute> attributes,
                                                 std::string_view name, bool ignoreCase = false);

// Calls visit with the attributes of every element whose local name is `local` (any namespace),
// in document order. Same result as ReadXml.
bool ForEachXmlElement(std::string_view utf8, std::string_view local,
                       const std::function<void(std::span<const XmlAttribute>)>& visit);

}  // namespace corvellum
