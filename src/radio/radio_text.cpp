/*
 * ASCII-only text helpers for building directory query strings and reading their fields:
 * percent-encoding of search terms, a clamped leading-integer reader, blank trimming and case
 * folding. Every byte outside ASCII letters is left as it is.
 */
#include "radio/radio_text.h"

#include <climits>

namespace corvellum {

std::string UrlEncodeQuery(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte becomes at most three characters ("%XX"), so one reservation covers the worst
    // case.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Any other byte is written as its two nibbles: '/' (0x2F) becomes "%2F", and the
            // UTF-8 bytes of "é" become "%C3%A9".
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
        // Stopping one past INT_MAX keeps the long long from overflowing on long digit runs, yet
        // "-2147483648" still comes out as INT_MIN exactly. For example " -99999999999" clamps to
        // INT_MIN, "+12abc" gives 12 and "abc" gives 0.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

// Only spaces and tabs are removed; carriage returns and line feeds stay.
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

// Only A-Z are folded, so bytes of other scripts must match exactly.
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
