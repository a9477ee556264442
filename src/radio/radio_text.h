// Small text helpers of the radio code: query encoding, integers and letter case.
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

// Removes leading and trailing spaces and tabs.
std::string_view RadioTrim(std::string_view text);
// ASCII lower case.
std::string RadioLower(std::string_view text);
bool RadioStartsWithNoCase(std::string_view text, std::string_view prefix);
bool RadioEqualsNoCase(std::string_view a, std::string_view b);

}  // namespace corvellum
