// Conversion between the UTF-8 used everywhere inside the program and UTF-16,
// whose code units some rules count or compare (character limits, ordinal sorts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvellum {

// Invalid sequences become U+FFFD; the conversion never fails.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

bool IsValidUtf8(std::string_view bytes);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Appends the code point encoded as UTF-8 (the caller passes a valid scalar value).
void AppendUtf8(std::string& out, char32_t cp);

// Number of UTF-16 code units the UTF-8 text takes.
std::size_t Utf16Length(std::string_view utf8);

// Cuts the text to at most maxUnits UTF-16 code units without splitting a character.
std::string TruncateUtf16(std::string_view utf8, std::size_t maxUnits);

// Orders two UTF-8 texts by their UTF-16 code units (the ordinal order of wide strings).
int CompareUtf16(std::string_view a, std::string_view b);

// Windows-1252 (the legacy 8-bit encoding of old playlists and tags) to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// ISO-8859-1 to UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);
// Text of no declared encoding (ID3v1, 8-bit ID3v2 frames, RIFF INFO, ICY metadata): kept as it
// is when it is valid UTF-8, else read as Windows-1252, as the Windows player shows it.
std::string EightBitText(std::string_view bytes);

}  // namespace corvellum
