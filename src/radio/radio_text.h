// The small scanners the radio code reads directory answers with: no JSON or XML parser, only the
// handful of values the searches need, read without recursion so that any input, however nested
// or long, is scanned in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_string.h"

namespace corvellum {

// Letters, digits and "-._~" stay, a space becomes "+", every other byte of the UTF-8 text is
// written as %XX (upper-case hexadecimal).
std::string UrlEncodeQuery(std::string_view text);

// The decoded first string value of `key` ("key":"value", white space allowed around the colon);
// empty when absent or not a string.
std::string RadioJsonString(std::string_view json, std::string_view key);
// The raw text of the first value of `key`: a string's body (escapes kept) or a bare value up to
// the next ",", "}" or "]" (spaces trimmed); empty when absent.
std::string RadioJsonValue(std::string_view json, std::string_view key);
// The leading decimal integer of the first value of `key` (also when quoted); 0 when absent,
// clamped to the 32-bit range.
std::int32_t RadioJsonInt(std::string_view json, std::string_view key);

// The leading decimal integer of the text after spaces and tabs (an optional sign, then digits);
// 0 without digits, clamped to the 32-bit range.
std::int32_t RadioLeadingInt(std::string_view text);

// The complete JSON objects ("{...}", braces counted outside strings) found from the start of
// the text, in order; an object without its closing brace ends the scan.
std::vector<std::string_view> ScanJsonObjects(std::string_view text);
// From the "[" at `open` to its matching "]" (brackets counted outside strings); empty when the
// array is not closed.
std::string_view JsonArrayAt(std::string_view text, std::size_t open);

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
