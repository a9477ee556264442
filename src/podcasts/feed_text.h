// The text layer of the feed reader: turning feed bytes into UTF-8, reading one element's text
// with its CDATA and character references, and plain text for HTML show notes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvellum {

// Feed bytes as UTF-8. A byte-order mark or the XML declaration's encoding decides; ISO-8859-1
// is read as Windows-1252 (what servers that declare it really send). Bytes that are not valid
// UTF-8 in a feed that claims or assumes UTF-8 are read as Windows-1252 one by one, so that a
// stray 0x92 apostrophe becomes a quote mark instead of a replacement character. A NUL becomes
// U+FFFD.
std::string DecodeFeedBytes(std::string_view bytes);

// True when DecodeFeedBytes would give the bytes back unchanged (UTF-8 without a byte-order
// mark, declared as UTF-8 or not at all, no NUL): the reader then works on them in place.
bool FeedBytesAreUtf8(std::string_view bytes);

// The decoded text of the first element `name` ("<" + name also matches longer names that start
// the same way, as "<titles"); empty when absent. Inside a CDATA section the text is taken
// as it stands; named entities and numeric references are decoded either way.
std::string TagText(std::string_view xml, std::string_view name);

// The XML named entities (amp first, so that a doubly escaped "&amp;lt;" ends as "<"), "&nbsp;",
// then numeric references from U+0001 to U+10FFFF (surrogates and larger values stay as
// written).
std::string DecodeXmlEntities(std::string_view text);

// Every entity and numeric reference decoded exactly once ("&amp;lt;" gives "&lt;"), as an XML
// reader does; for attribute values of files this program writes and reads back.
std::string DecodeXmlOnce(std::string_view text);

// Plain text for a description: line breaks for <br>, paragraphs and divisions, other tags
// removed, the common entities decoded, at most two blank lines in a row, CR LF line ends.
std::string HtmlToText(std::string_view text);

// itunes:duration as seconds: "3600", "1:02:03", "45:10"; 0 for an empty or unreadable text.
int DurationSeconds(std::string_view text);

}  // namespace corvellum

namespace corvellum {

// The index just after the ">" that ends the start tag beginning at text[tagStart] (a ">" inside a
// quoted attribute value does not end it); npos when the tag is not closed within 64 KiB.
std::size_t StartTagEnd(std::string_view text, std::size_t tagStart);

// The raw value of attribute `name` (letter case ignored, the whole name must match) in the start
// tag text; nullopt when the tag has no such attribute.
std::optional<std::string_view> AttributeValue(std::string_view startTag, std::string_view name);

}  // namespace corvellum
