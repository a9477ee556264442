// Reading JSON answers and files with RapidJSON: the parse steps every reader shares and the
// few lookups they make, so that each reader only names the members it wants.
#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvellum {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;

// Parses one whole document; false on any syntax error. Bytes that are not UTF-8 are read as
// U+FFFD first (a server in another encoding must not cost the whole answer). The parse does not
// recurse, so deep nesting costs heap, never stack.
bool ParseJson(std::string_view text, JsonDocument& doc);

// ParseJson for an answer that is an array; when the text breaks off (a cut answer), the elements
// completed before the break are kept. False when not even an array's start was read.
bool ParseJsonArrayPrefix(std::string_view text, JsonDocument& doc);

// The member `key` of an object; nullptr when `value` is not an object or has no such member.
const JsonValue* JsonMember(const JsonValue& value, std::string_view key);

// The member `key` when it is an array (or an object); nullptr otherwise.
const JsonValue* JsonArrayMember(const JsonValue& value, std::string_view key);
const JsonValue* JsonObjectMember(const JsonValue& value, std::string_view key);

// A string value as text: a NUL (from "\u0000") becomes U+FFFD, since it would cut the text
// wherever it is later handed on as a C string, and so do lone surrogates. Empty for a value
// that is not a string.
std::string JsonText(const JsonValue& value);

// JsonText of the member `key`; empty when absent or not a string.
std::string JsonString(const JsonValue& value, std::string_view key);

// The member `key` when it is a number.
std::optional<double> JsonNumber(const JsonValue& value, std::string_view key);

}  // namespace corvellum
