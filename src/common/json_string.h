// Decoding the body of a JSON string, shared by every reader of web answers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvellum {

// Index of the quote that closes the string whose opening quote is at text[open] (escaped
// quotes skipped); npos when it never closes.
std::size_t JsonStringEnd(std::string_view text, std::size_t open);

// The text between a JSON string's quotes with every escape decoded (\/, \uXXXX, surrogate
// pairs). A lone surrogate, \u0000, a bad escape or a trailing backslash becomes U+FFFD, and
// so does every byte that is not part of a valid UTF-8 character: the result is always UTF-8.
std::string DecodeJsonString(std::string_view raw);

}  // namespace corvellum
