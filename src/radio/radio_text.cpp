#include "radio/radio_text.h"

#include <climits>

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

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string UrlEncodeQuery(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::int32_t RadioLeadingInt(std::string_view text) {
    std::string_view digits = RadioTrim(text);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

std::vector<std::string_view> ScanOutlineTags(std::string_view xml) {
    static constexpr std::string_view kOpen = "<outline";
    std::vector<std::string_view> tags;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = xml.find(kOpen, pos);
        if (start == std::string_view::npos) return tags;
        const std::size_t nameEnd = start + kOpen.size();
        if (nameEnd < xml.size() && !IsBlank(xml[nameEnd]) && xml[nameEnd] != '/' &&
            xml[nameEnd] != '>') {
            pos = nameEnd;  // "<outlines" or the like: another element
            continue;
        }
        // The start tag ends at the first ">" outside a quoted attribute value.
        std::size_t i = nameEnd;
        char quote = 0;
        while (i < xml.size()) {
            const char c = xml[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        if (i >= xml.size()) return tags;
        tags.push_back(xml.substr(start, i - start + 1));
        pos = i + 1;
    }
}

std::string XmlAttributeValue(std::string_view tag, std::string_view name) {
    std::size_t i = 0;
    // Skip the element name.
    if (i < tag.size() && tag[i] == '<') ++i;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
        if (i >= tag.size() || tag[i] == '>') return {};
        const std::size_t nameStart = i;
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '>' &&
               tag[i] != '/') {
            ++i;
        }
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && IsBlank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;  // an attribute without a value
        ++i;
        while (i < tag.size() && IsBlank(tag[i])) ++i;
        if (i >= tag.size()) return {};
        std::string_view value;
        if (tag[i] == '"' || tag[i] == '\'') {
            const std::size_t end = tag.find(tag[i], i + 1);
            if (end == std::string_view::npos) return {};
            value = tag.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const std::size_t begin = i;
            while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>') ++i;
            value = tag.substr(begin, i - begin);
        }
        if (attribute == name) return std::string(value);
    }
    return {};
}

std::string RadioDecodeXmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        if (semi == std::string_view::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            unsigned long value = 0;
            bool valid = !digits.empty();
            for (const char c : digits) {
                const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (d < 0 || value > 0x10FFFF) {
                    valid = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            }
            if (!valid || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                AppendUtf8(out, kReplacement);
            } else {
                AppendUtf8(out, static_cast<char32_t>(value));
            }
        } else {
            out += text.substr(i, semi - i + 1);  // unknown: kept as written
        }
        i = semi + 1;
    }
    return out;
}

std::string_view RadioTrim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string RadioLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool RadioStartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && RadioEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool RadioEqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace corvellum
