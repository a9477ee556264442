// Small text helpers of the radio code: query encoding, integers, letter case, and the outline
// tags of TuneIn's OPML answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

// Letters, digits and "-._~" stay, a space becomes "+", every other byte of the UTF-8 text is
// written as %XX (upper-case hexadecimal).
std::string UrlEncodeQuery(std::string_view text);

// The leading decimal integer of the text after spaces and tabs (an optional sign, then digits);
// 0 without digits, clamped to the 32-bit range.
std::int32_t RadioLeadingInt(std::string_view text);

// The start tags ("<outline ...>" or "<outline .../>") of every outline element, in document
// order; a tag that does not end stops the scan.
std::vector<std::string_view> ScanOutlineTags(std::string_view xml);
// The raw value of an attribute of a start tag, matched at a name boundary (so "text" does not
// match "subtext"); either quote style; empty when absent.
std::string XmlAttributeValue(std::string_view tag, std::string_view name);
// Decodes &amp; &lt; &gt; &quot; &apos; and numeric references, in one pass.
std::string RadioDecodeXmlEntities(std::string_view text);

// Removes leading and trailing spaces and tabs.
std::string_view RadioTrim(std::string_view text);
// ASCII lower case.
std::string RadioLower(std::string_view text);
bool RadioStartsWithNoCase(std::string_view text, std::string_view prefix);
bool RadioEqualsNoCase(std::string_view a, std::string_view b);

}  // namespace corvellum
