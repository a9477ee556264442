// The text layer of the feed reader: turning feed bytes into UTF-8, the second decoding of text
// that feeds escape twice, plain text for HTML show notes, and durations.
#pragma once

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

// The XML named entities (amp first, so that a doubly escaped "&amp;lt;" ends as "<"), "&nbsp;",
// then numeric references from U+0001 to U+10FFFF (surrogates and larger values stay as
// written).
std::string DecodeXmlEntities(std::string_view text);

// Plain text for a description: line breaks for <br>, paragraphs and divisions, other tags
// removed, the common entities decoded, at most two blank lines in a row, CR LF line ends.
std::string HtmlToText(std::string_view text);

// itunes:duration as seconds: "3600", "1:02:03", "45:10"; 0 for an empty or unreadable text.
int DurationSeconds(std::string_view text);

}  // namespace corvellum
