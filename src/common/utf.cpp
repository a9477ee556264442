/*
 * Converts between UTF-8 and UTF-16 and measures, cuts and orders UTF-8 text by UTF-16 code units.
 * Each routine walks its input with DecodeOne, which yields one code point per valid sequence and
 * U+FFFD for each single bad byte it steps over, so malformed input never stops a conversion. The
 * 8-bit readers map each byte to one code point, Windows-1252 through a lookup table.
 */
#include "common/utf.h"

#include <array>
#include <cstdint>

namespace corvellum {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at i; advances i past it (or past one bad byte).
char32_t DecodeOne(std::string_view s, std::size_t& i, bool& ok) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte fixes the sequence length, its payload bits and the smallest code point that
    // length may carry.
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        ok = false;
        return kReplacement;
    }
    // For a sequence cut off by the end of the text, only the lead byte is consumed; the bytes
    // after it are decoded on their own.
    if (i + len > s.size()) {
        ++i;
        ok = false;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            ok = false;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and
    // surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        ok = false;
        return kReplacement;
    }
    i += len;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, kept as C1 controls.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // One unit per input byte is an upper bound: no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    bool ok = true;
    while (i < utf8.size()) AppendUtf16(out, DecodeOne(utf8, i, ok));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // Only a high surrogate directly followed by a low one combines; either half alone becomes
        // U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    bool ok = true;
    while (i < bytes.size()) {
        DecodeOne(bytes, i, ok);
        if (!ok) return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    bool ok = true;
    while (i < bytes.size()) {
        const std::size_t start = i;
        const char32_t cp = DecodeOne(bytes, i, ok);
        if (ok) {
            // Valid sequences are copied byte for byte; each rejected byte becomes the three-byte
            // U+FFFD.
            out.append(bytes.substr(start, i - start));
        } else {
            AppendUtf8(out, cp);
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    bool ok = true;
    while (i < utf8.size()) units += DecodeOne(utf8, i, ok) >= 0x10000 ? 2 : 1;
    return units;
}

std::string TruncateUtf16(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    bool ok = true;
    while (i < utf8.size()) {
        // Decodes into a copy of i so a character that would pass maxUnits is left out whole: with
        // maxUnits 2, "a" then U+1F600 keeps only "a".
        std::size_t next = i;
        const std::size_t width = DecodeOne(utf8, next, ok) >= 0x10000 ? 2 : 1;
        if (units + width > maxUnits) break;
        units += width;
        i = next;
    }
    return std::string(utf8.substr(0, i));
}

int CompareUtf16(std::string_view a, std::string_view b) {
    // UTF-8 byte order equals code point order, which differs from UTF-16 unit order
    // only above U+FFFF versus U+E000..U+FFFF; decode and compare units to be exact.
    std::size_t i = 0, j = 0;
    bool ok = true;
    std::u16string ua, ub;
    while (i < a.size() && j < b.size()) {
        ua.clear();
        // U+10000 becomes 0xD800 0xDC00 and so sorts before U+E000, the reverse of their code
        // point order.
        ub.clear();
        AppendUtf16(ua, DecodeOne(a, i, ok));
        AppendUtf16(ub, DecodeOne(b, j, ok));
        const int c = ua.compare(ub);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string EightBitText(std::string_view bytes) {
    // Any single invalid byte makes the whole text be read as Windows-1252.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char32_t cp = b;
        // Bytes 0x80..0x9F take their table entry; a zero entry and every other byte keep the byte
        // value as the code point, as Latin1ToUtf8 does.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0) cp = kCp1252High[b - 0x80];
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

}  // namespace corvellum
