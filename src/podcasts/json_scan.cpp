#include "podcasts/json_scan.h"

#include <cctype>

namespace corvellum {
namespace {

void AppendCodePoint(std::string& out, char32_t cp) {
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

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Four hex digits at text[at]; -1 when they are not.
long Hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The body of a JSON string (between its quotes) with its escapes decoded; a lone surrogate
// becomes U+FFFD.

}  // namespace

std::string DecodeJsonString(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                long cp = Hex4(body, i + 1);
                if (cp < 0) {
                    out += "\\u";
                    break;
                }
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < body.size() && body[i + 1] == '\\' &&
                    body[i + 2] == 'u') {
                    const long low = Hex4(body, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                AppendCodePoint(out, static_cast<char32_t>(cp));
                break;
            }
            default:
                out += e;
                break;  // \" \\ \/ and anything unknown
        }
    }
    return out;
}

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

// The value position after `"key"` and its colon at depth 1 of the object; npos when absent.
std::size_t JsonMemberValue(std::string_view object, std::string_view key) {
    int depth = 0;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const char ch = object[i];
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == '"') {
            const std::size_t end = JsonStringEnd(object, i);
            if (end == std::string_view::npos) return std::string_view::npos;
            std::size_t after = end + 1;
            while (after < object.size() &&
                   std::isspace(static_cast<unsigned char>(object[after]))) {
                ++after;
            }
            const bool isKey = after < object.size() && object[after] == ':';
            if (isKey && depth == 1 && object.substr(i + 1, end - i - 1) == key) {
                ++after;
                while (after < object.size() &&
                       std::isspace(static_cast<unsigned char>(object[after]))) {
                    ++after;
                }
                return after;
            }
            i = end;
        }
    }
    return std::string_view::npos;
}

std::string JsonStringMember(std::string_view object, std::string_view key) {
    const std::size_t at = JsonMemberValue(object, key);
    if (at == std::string_view::npos || at >= object.size() || object[at] != '"') return {};
    const std::size_t end = JsonStringEnd(object, at);
    if (end == std::string_view::npos) return {};
    return DecodeJsonString(object.substr(at + 1, end - at - 1));
}

bool ForEachJsonObjectIn(std::string_view json, std::string_view key,
                         const std::function<void(std::string_view)>& visit) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    const std::size_t at = json.find(quoted);
    if (at == std::string_view::npos) return false;
    const std::size_t open = json.find('[', at);
    if (open == std::string_view::npos) return false;
    int depth = 0;
    std::size_t objectStart = 0;
    for (std::size_t i = open + 1; i < json.size(); ++i) {
        const char ch = json[i];
        if (ch == '"') {
            const std::size_t end = JsonStringEnd(json, i);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (ch == '{' || (ch == '[' && depth > 0)) {
            if (depth == 0) objectStart = i;
            ++depth;
        } else if (ch == '}' || (ch == ']' && depth > 0)) {
            --depth;
            if (depth == 0 && ch == '}') visit(json.substr(objectStart, i - objectStart + 1));
        } else if (ch == ']' && depth == 0) {
            break;
        }
    }
    return true;
}

}  // namespace corvellum
