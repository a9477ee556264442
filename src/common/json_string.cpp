// JSON string bodies (the text between the quotes) with their escapes decoded.
#include "common/json_string.h"

#include "common/utf.h"

namespace corvellum {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at pos, or -1.
long Hex4(std::string_view text, std::size_t pos) {
    if (pos + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int d = HexDigit(text[pos + i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

// Index of the quote that closes the string whose opening quote is at text[open]; npos if none.
std::size_t JsonStringEnd(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string DecodeJsonString(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 >= raw.size()) {
            AppendUtf8(out, kReplacement);
            break;
        }
        const char e = raw[++i];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const long unit = Hex4(raw, i + 1);
                if (unit < 0) {
                    AppendUtf8(out, kReplacement);
                    break;
                }
                i += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const long low = (i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u')
                                         ? Hex4(raw, i + 3)
                                         : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        i += 6;
                    } else {
                        AppendUtf8(out, kReplacement);
                    }
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    AppendUtf8(out, kReplacement);
                } else if (unit == 0) {
                    // A NUL would cut the text wherever it is later handed on as a C string.
                    AppendUtf8(out, kReplacement);
                } else {
                    AppendUtf8(out, static_cast<char32_t>(unit));
                }
                break;
            }
            default:
                AppendUtf8(out, kReplacement);
                // The byte after a bad backslash may open a multi-byte character: leave it to be
                // read as text, so the character stays whole.
                if (static_cast<unsigned char>(e) >= 0x80) --i;
                break;
        }
    }
    // Raw bytes came as they were; a document in another encoding must not leak broken UTF-8.
    if (!IsValidUtf8(out)) return ValidUtf8(out);
    return out;
}

}  // namespace corvellum
