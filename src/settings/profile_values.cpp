/*
 * Reads and writes typed values as text in an IniDocument. Integers parse like atoi with
 * saturation, floats parse with a "." decimal point whatever the locale, and strings are cut by
 * CutProfileString to a buffer size. The Read functions fall back to a default argument when a key
 * is missing, and NumberedEntries collects numbered keys such as Name0, Name1 for list sections.
 */
#include "settings/profile_values.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "common/utf.h"

namespace corvellum {

namespace {

constexpr std::size_t kFloatBuffer = 32;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Skips leading whitespace, takes one sign, reads digits up to the first other character and
// ignores the rest; no digits gives 0, and "  42abc" gives 42.
std::int32_t ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping at 2^31 stops the sum from overflowing and lets the negative side reach the
        // int32 minimum: "-3000000000" gives -2147483648, "3000000000" gives 2147483647.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        value = std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

double ParseAtof(std::string_view text) {
    // strtod_l with the "C" locale: atof's grammar (blanks, sign, hex, inf) with a "." decimal
    // point even when the user interface runs under a locale that writes ",".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a terminated string, and the copy ends at the first embedded NUL, where
    // parsing would stop anyway.
    std::string copy(text.substr(0, text.find('\0')));
    double value = cLocale ? strtod_l(copy.c_str(), nullptr, cLocale) : 0.0;
    // NaN becomes 0.0; infinities are kept.
    return std::isnan(value) ? 0.0 : value;
}

std::string FormatFixed(double value, int decimals) {
    char buffer[400];
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Any to_chars error gives "0"; FormatFixed(0.5, 2) gives "0.50".
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

std::int32_t ReadProfileInt(const IniDocument& doc, std::string_view section, std::string_view key,
                            std::int32_t defaultValue) {
    const std::string* v = doc.find(section, key);
    // A present but empty value also takes the default.
    if (!v || v->empty()) return defaultValue;
    return ParseProfileInt(*v);
}

bool ReadProfileBool(const IniDocument& doc, std::string_view section, std::string_view key,
                     bool defaultValue) {
    // Any non-zero integer reads as true.
    return ReadProfileInt(doc, section, key, defaultValue ? 1 : 0) != 0;
}

std::string ReadProfileString(const IniDocument& doc, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferSize) {
    const std::string* v = doc.find(section, key);
    // A present empty value stays empty; only a missing key takes the default, which is cut as
    // well.
    return CutProfileString(v ? std::string_view(*v) : defaultValue, bufferSize);
}

double ReadProfileFloat(const IniDocument& doc, std::string_view section, std::string_view key,
                        std::string_view defaultText) {
    const std::string* v = doc.find(section, key);
    std::string_view text = v ? std::string_view(*v) : defaultText;
    // Only the first 31 characters are parsed, and a present empty value parses to 0.0 rather than
    // the default.
    if (text.size() >= kFloatBuffer) text = text.substr(0, kFloatBuffer - 1);
    return ParseAtof(text);
}

void WriteProfileInt(IniDocument& doc, std::string_view section, std::string_view key,
                     std::int64_t value) {
    doc.set(section, key, std::to_string(value));
}

void WriteProfileBool(IniDocument& doc, std::string_view section, std::string_view key,
                      bool value) {
    doc.set(section, key, value ? "1" : "0");
}

void WriteProfileFloat(IniDocument& doc, std::string_view section, std::string_view key,
                       double value, int decimals) {
    doc.set(section, key, FormatFixed(value, decimals));
}

void WriteProfileString(IniDocument& doc, std::string_view section, std::string_view key,
                        std::string_view value) {
    doc.set(section, key, value);
}

std::string CutProfileString(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    // Text that is not valid UTF-8 is re-encoded through UTF-16 before TruncateUtf16 applies
    // bufferSize - 1, so a buffer of 128 gives a limit of 127.
    std::string clean = IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
    return TruncateUtf16(clean, bufferSize - 1);
}

std::map<int, std::string> NumberedEntries(const IniDocument& doc, std::string_view section,
                                           std::string_view prefix, std::int32_t count) {
    std::map<int, std::string> out;
    // A count of zero or less yields nothing, so a missing count key hides every numbered entry.
    if (count <= 0) return out;
    for (const auto& [key, value] : doc.sectionEntries(section)) {
        // The prefix is compared with IniNamesEqual and must be followed by at least one
        // character; "Track" alone is skipped.
        if (key.size() <= prefix.size() || !IniNamesEqual(key.substr(0, prefix.size()), prefix)) {
            continue;
        }
        std::string_view digits = std::string_view(key).substr(prefix.size());
        // Ten digits at most keep the int64 sum from overflowing; leading zeros are refused, so
        // "Track01" is not another spelling of "Track1", while "Track0" passes.
        if (digits.size() > 10 || (digits.size() > 1 && digits.front() == '0')) continue;
        std::int64_t n = 0;
        bool ok = true;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            n = n * 10 + (c - '0');
        }
        // The first of duplicate keys wins, as for any lookup.
        if (ok && n < count) out.try_emplace(static_cast<int>(n), value);
    }
    return out;
}

}  // namespace corvellum
