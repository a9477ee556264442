/*
 * Turns feed bytes and feed text into UTF-8. FeedBytesAreUtf8 decides whether ParseFeed may read
 * the bytes as they are. Otherwise DecodeFeedBytes picks a decoding from the byte-order mark, the
 * XML declaration and the bytes themselves, using iconv for other named encodings and Windows-1252
 * for stray bytes, and then replaces NULs. DecodeXmlEntities and HtmlToText undo entity escaping,
 * treating a run of "&amp;" as one ampersand, and HtmlToText also strips tags into CR LF text.
 * DurationSeconds reads durations written as seconds, m:s or h:m:s.
 */
#include "podcasts/feed_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "common/utf.h"

namespace corvellum {
namespace {

// Length of the well-formed UTF-8 sequence starting at i (no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    // For example, C3 A9 gives 2, while E0 80 80 gives 0 because after E0 the second byte must be
    // A0..BF. ED allows only 80..9F, which keeps surrogates out, and F4 only 80..8F, which stops
    // at U+10FFFF.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input does not count as one.
    if (i + length > s.size()) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < low || b1 > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return length;
}

// Whole-document check on the fast path: runs of ASCII without NUL are skipped eight bytes at a
// time. allowNul false also fails on a NUL byte.
bool IsUtf8(std::string_view bytes, bool allowNul = true) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            const bool ascii = (word & kHighs) == 0;
            // The standard subtract-and-mask test: non-zero exactly when some byte of word is 0.
            const bool hasZero = ((word - kOnes) & ~word & kHighs) != 0;
            // A word with a high bit, or with a NUL when NULs are refused, falls through to the
            // byte-wise check, which advances one sequence and then tries whole words again.
            if (ascii && (allowNul || !hasZero)) {
                i += 8;
                continue;
            }
        }
        if (!allowNul && bytes[i] == '\0') return false;
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// UTF-8 where the bytes are UTF-8, Windows-1252 byte by byte where they are not.
std::string Utf8OrCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Mixed input is handled per sequence: a valid multibyte sequence is copied, and a lone
        // byte such as E9 is converted on its own as Windows-1252.
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += Cp1252ToUtf8(bytes.substr(i, 1));
            ++i;
        }
    }
    return out;
}

std::string Utf16ToUtf8Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Each pair of bytes becomes one UTF-16 unit; an odd final byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return Utf16ToUtf8(units);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The encoding named by an XML declaration at the start of the bytes, in lower case.
std::string DeclaredEncoding(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start]))) {
        ++start;
    }
    // Only a declaration at the start, after white space, counts. Its "?>" is searched for within
    // 256 bytes, and without one the whole 256-byte head is searched.
    if (bytes.substr(start, 5) != "<?xml") return {};
    const std::string_view head = bytes.substr(start, 256);
    const std::size_t end = head.find("?>");
    const std::string_view decl = head.substr(0, end);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    // Skips past "encoding" and any spaces, tabs, line ends and '=' to the quote, so encoding =
    // 'ISO-8859-1' gives "iso-8859-1".
    at += 8;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '=' ||
                                decl[at] == '\r' || decl[at] == '\n')) {
        ++at;
    }
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
    const char quote = decl[at];
    const std::size_t close = decl.find(quote, at + 1);
    if (close == std::string_view::npos) return {};
    return Lower(decl.substr(at + 1, close - at - 1));
}

bool HasNonAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

std::optional<std::string> ConvertWithIconv(std::string_view bytes, const std::string& from) {
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    // iconv_open returns (iconv_t)-1 for an encoding it does not know.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // Allows four output bytes per input byte plus slack. A result that still does not fit makes
    // the single iconv call fail, as does an invalid or incomplete input sequence, and nullopt
    // sends the caller to its fallback.
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool IsLatinFamily(const std::string& encoding) {
    // Names decoded as Windows-1252; the ASCII names are included because bytes below 0x80 read
    // the same either way.
    static constexpr std::array<std::string_view, 9> kNames = {
        "iso-8859-1",   "iso8859-1", "latin1",   "latin-1", "l1",
        "windows-1252", "cp1252",    "us-ascii", "ascii"};
    return std::find(kNames.begin(), kNames.end(), encoding) != kNames.end();
}

// A numeric reference whose "#" is text[hash] (its ampersand just before, possibly standing for
// a run of "&amp;"); the code point and the index after the ";".
std::optional<std::pair<char32_t, std::size_t>> NumericReference(std::string_view text,
                                                                 std::size_t hash) {
    // "&#x10FFFF;" and "&#1114111;" are the longest meaningful forms; a few leading zeros pass.
    constexpr std::size_t kMaxSemicolonOffset = 12;  // counted from the ampersand
    // For example, in "&#233;" the hash is at 1 and the digits start at 2, so value becomes 233
    // and the ';' at 5 gives (233, 6). "&#xD800;" is refused as a surrogate and "&#0;" as NUL.
    std::size_t digits = hash + 1;
    bool hex = false;
    if (digits < text.size() && (text[digits] == 'x' || text[digits] == 'X')) {
        hex = true;
        ++digits;
    }
    std::uint32_t value = 0;
    std::size_t i = digits;
    // The value is checked against U+10FFFF at every digit, so no digit run can overflow 32 bits,
    // and the offset bound ends long runs of leading zeros.
    for (; i < text.size() && i - hash + 1 <= kMaxSemicolonOffset; ++i) {
        const char ch = text[i];
        int digit = -1;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (hex && ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else if (hex && ch >= 'A' && ch <= 'F') {
            digit = ch - 'A' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    // No digits, no ';' right after them, or a ';' beyond the bound means the text is not a
    // reference.
    if (i == digits || i >= text.size() || text[i] != ';' || i - hash + 1 > kMaxSemicolonOffset) {
        return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return std::make_pair(static_cast<char32_t>(value), i + 1);
}

// Skips "amp;" repeated after an ampersand at text[at]; a run of escaped ampersands is one "&".
std::size_t SkipAmpRun(std::string_view text, std::size_t at) {
    // For "&amp;amp;lt;" with the '&' at 0, the result is 9, which points at "lt;".
    std::size_t next = at + 1;
    while (text.substr(next, 4) == "amp;") next += 4;
    return next;
}

// Reads optional leading white space, one sign and decimal digits, and moves at past them only on
// success. The value is capped at 2^40 so the sums in DurationSeconds cannot overflow.
std::optional<std::int64_t> ReadInteger(std::string_view text, std::size_t& at) {
    std::size_t i = at;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t first = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 40);
    }
    if (i == first) return std::nullopt;
    at = i;
    return negative ? -value : value;
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

bool FeedBytesAreUtf8(std::string_view bytes) {
    // A BOM sends the bytes to DecodeFeedBytes (to strip it or decode UTF-16), and so does a
    // declared non-UTF-8 encoding. NULs are refused here so that DecodeFeedBytes replaces them.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
        bytes.starts_with("\xFE\xFF")) {
        return false;
    }
    const std::string encoding = DeclaredEncoding(bytes);
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8") return false;
    return IsUtf8(bytes, false);
}

namespace {

std::string DecodeKeepingNuls(std::string_view bytes) {
    // The evidence is weighed in order: BOM, then declared encoding, then the bytes. A UTF-8 BOM
    // is stripped and the declaration is still read; a UTF-16 BOM decides alone, big-endian for FE
    // FF.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return Utf16ToUtf8Bytes(bytes.substr(2), bytes[0] == '\xFE');
    }
    const std::string encoding = DeclaredEncoding(bytes);
    // Undeclared or UTF-8: valid sequences are kept and stray bytes are read as Windows-1252.
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") return Utf8OrCp1252(bytes);
    if (IsLatinFamily(encoding)) {
        // Servers that re-encode a feed often keep the old declaration: text that is UTF-8
        // throughout is almost never meant as Latin letters.
        if (HasNonAscii(bytes) && IsUtf8(bytes)) return std::string(bytes);
        return Cp1252ToUtf8(bytes);
    }
    // Any other name goes to iconv; if that fails, the bytes are read as UTF-8 with Windows-1252
    // for the rest.
    if (std::optional<std::string> converted = ConvertWithIconv(bytes, encoding)) {
        return std::move(*converted);
    }
    return Utf8OrCp1252(bytes);
}

}  // namespace

std::string DecodeFeedBytes(std::string_view bytes) {
    std::string text = DecodeKeepingNuls(bytes);
    // A NUL is a character no XML document may hold, not the end of the document: it becomes
    // U+FFFD like any other invalid byte, and the items after it are still read.
    std::string out;
    std::size_t from = 0;
    // For example, "a\0b" becomes "a", U+FFFD, "b". out is built only once a NUL is found.
    for (std::size_t nul = text.find('\0'); nul != std::string::npos; nul = text.find('\0', from)) {
        if (out.empty()) out.reserve(text.size() + 16);
        out.append(text, from, nul - from);
        out += "\xEF\xBF\xBD";
        from = nul + 1;
    }
    // No NUL was found, so the decoded text is returned without building out.
    if (from == 0) return text;
    out.append(text, from, std::string::npos);
    return out;
}

// Decodes five named forms, with nbsp becoming a plain space, and numeric references, each after
// any run of "amp;". So "&amp;lt;" and "&lt;" both give "<", and "&amp;" alone gives "&". An
// unknown name or a bad reference keeps one '&' and resumes after the run, so "&amp;amp;copy;"
// gives "&copy;".
std::string DecodeXmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t next = SkipAmpRun(text, amp);
        const std::string_view rest = text.substr(next);
        if (rest.starts_with("lt;")) {
            out += '<';
            i = next + 3;
        } else if (rest.starts_with("gt;")) {
            out += '>';
            i = next + 3;
        } else if (rest.starts_with("quot;")) {
            out += '"';
            i = next + 5;
        } else if (rest.starts_with("apos;")) {
            out += '\'';
            i = next + 5;
        } else if (rest.starts_with("nbsp;")) {
            out += ' ';
            i = next + 5;
        } else if (rest.starts_with("#")) {
            if (const auto reference = NumericReference(text, next)) {
                // NumericReference has limited the code point to U+0001..U+10FFFF with no
                // surrogates.
                AppendUtf8(out, reference->first);
                i = reference->second;
            } else {
                out += '&';
                i = next;
            }
        } else {
            out += '&';
            i = next;
        }
    }
    return out;
}

// Works in passes, each building a new string from the last. <br> and the closing p and div tags
// must become line feeds before pass 3 removes every tag.
std::string HtmlToText(std::string_view input) {
    // 1. <br ...> to a line feed.
    std::string a;
    a.reserve(input.size());
    for (std::size_t i = 0;;) {
        // Each "<br" up to its next '>' becomes one line feed. If no '>' follows a "<br", the pass
        // ends and the rest is copied as it is.
        const std::size_t br = input.find("<br", i);
        const std::size_t gt = br == std::string_view::npos ? br : input.find('>', br);
        if (gt == std::string_view::npos) {
            a.append(input.substr(i));
            break;
        }
        a.append(input.substr(i, br - i));
        a += '\n';
        i = gt + 1;
    }
    // 2. Paragraph and division ends.
    std::string b;
    b.reserve(a.size());
    for (std::size_t i = 0; i < a.size();) {
        // Only these lower-case forms match. For example, "<p>A</p><p>B</p>" leaves this pass as
        // "<p>A\n\n<p>B\n\n" and pass 3 makes it "A\n\nB\n\n".
        if (a.compare(i, 4, "</p>") == 0) {
            b += "\n\n";
            i += 4;
        } else if (a.compare(i, 6, "</div>") == 0) {
            b += '\n';
            i += 6;
        } else {
            b += a[i++];
        }
    }
    // 3. Every other tag, until a "<" has no ">" after it.
    std::string c;
    c.reserve(b.size());
    for (std::size_t i = 0;;) {
        const std::size_t lt = b.find('<', i);
        const std::size_t gt = lt == std::string::npos ? lt : b.find('>', lt);
        // A '<' with no '>' after it is kept as text, together with everything that follows it.
        if (gt == std::string::npos) {
            c.append(b, i, std::string::npos);
            break;
        }
        c.append(b, i, lt - i);
        i = gt + 1;
    }
    // 4. Entities: &nbsp; first, then the others with a run of "&amp;amp;" counting as one.
    std::string d;
    d.reserve(c.size());
    for (std::size_t i = 0; i < c.size();) {
        // &nbsp; gets a pass of its own, so "&amp;nbsp;" is not made a space here and comes out of
        // the next pass as "&nbsp;".
        if (c.compare(i, 6, "&nbsp;") == 0) {
            d += ' ';
            i += 6;
        } else {
            d += c[i++];
        }
    }
    std::string e;
    e.reserve(d.size());
    for (std::size_t i = 0; i < d.size();) {
        if (d[i] != '&') {
            e += d[i++];
            continue;
        }
        const std::size_t next = SkipAmpRun(d, i);
        const std::string_view rest = std::string_view(d).substr(next);
        if (rest.starts_with("quot;")) {
            e += '"';
            i = next + 5;
        } else if (rest.starts_with("apos;")) {
            e += '\'';
            i = next + 5;
        } else if (rest.starts_with("lt;")) {
            e += '<';
            i = next + 3;
        } else if (rest.starts_with("gt;")) {
            e += '>';
            i = next + 3;
        } else if (rest.starts_with("#39;")) {
            e += '\'';
            i = next + 4;
        } else {
            e += '&';
            i = next;
        }
    }
    // 5 and 6. At most two line feeds in a row; CR LF line ends.
    std::string out;
    out.reserve(e.size() + e.size() / 8);
    int feeds = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i] == '\n') {
            // Line feeds past the second in a row are dropped, and each kept one gets a CR unless
            // the output already ends in one. So "a\n\n\n\nb" becomes "a\r\n\r\nb".
            if (++feeds > 2) continue;
            if (out.empty() || out.back() != '\r') out += '\r';
            out += '\n';
        } else {
            feeds = 0;
            out += e[i];
        }
    }
    return out;
}

// Plain numbers are seconds. With colons, three parts are h:m:s, two are m:s, and anything else
// gives 0. So "90" gives 90, "45:30" gives 2730, "1:02:03" gives 3723, "1:2:3:4" reads only the
// first three (3723), and "abc" and "5:x" give 0.
int DurationSeconds(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t at = 0;
    if (text.find(':') == std::string_view::npos) {
        return ClampToInt(ReadInteger(text, at).value_or(0));
    }
    std::int64_t parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        const std::optional<std::int64_t> value = ReadInteger(text, at);
        if (!value) break;
        parts[count++] = *value;
        if (count == 3 || at >= text.size() || text[at] != ':') break;
        ++at;
    }
    // Each part is capped at 2^40 by ReadInteger, and ClampToInt bounds the sum to int, so huge
    // values give INT_MAX instead of overflowing.
    if (count == 3) return ClampToInt(parts[0] * 3600 + parts[1] * 60 + parts[2]);
    if (count == 2) return ClampToInt(parts[0] * 60 + parts[1]);
    return 0;
}

}  // namespace corvellum
