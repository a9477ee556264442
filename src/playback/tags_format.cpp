/*
 * Expands the placeholders of a translated pattern one by one. FormatTranslated scans the text,
 * copies literal characters and collapses "%%". It passes each recognised directive, with the next
 * argument, to Printf, which converts the argument to the directive's type.
 */
#include "playback/tags_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "i18n/translate.h"

namespace corvellum {

namespace {

bool IsDirectiveChar(char c) {
    return std::string_view("-+ #0123456789.").find(c) != std::string_view::npos;
}

std::string Printf(const std::string& directive, const TranslatedArg& arg, char conversion) {
    char buffer[128];
    int written = 0;
    if (conversion == 'd' || conversion == 'i') {
        long long value = 0;
        if (const auto* i = std::get_if<long long>(&arg)) value = *i;
        // A double out of range would make the conversion undefined.
        if (const auto* d = std::get_if<double>(&arg); d && std::fabs(*d) < 9e18) {
            value = static_cast<long long>(*d);
        }
        // The conversion letter is replaced by "lld", so "%5d" becomes "%5lld". A double is
        // truncated toward zero, and a string gives 0.
        written = std::snprintf(buffer, sizeof buffer, (directive + "lld").c_str(), value);
    } else if (conversion == 'f') {
        double value = 0;
        // An integer is widened to double, and a string prints as 0.
        if (const auto* i = std::get_if<long long>(&arg)) value = static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&arg)) value = *d;
        written = std::snprintf(buffer, sizeof buffer, (directive + "f").c_str(), value);
    } else {
        // For %s, flags and width are ignored; a number is written by std::to_string, so 2.5 gives
        // "2.500000".
        if (const auto* s = std::get_if<std::string_view>(&arg)) return std::string(*s);
        if (const auto* i = std::get_if<long long>(&arg)) return std::to_string(*i);
        return std::to_string(std::get<double>(arg));
    }
    if (written < 0) return {};
    // snprintf cuts output longer than the buffer, so strlen gives the length actually stored.
    return std::string(buffer, std::strlen(buffer));
}

}  // namespace

std::string FormatTranslated(const char* key, std::initializer_list<TranslatedArg> args) {
    const std::string pattern = TranslateUtf8(key);
    std::string out;
    const TranslatedArg* next = args.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Flags, width and precision, limited so that the directive fits snprintf's buffer.
        std::size_t end = i + 1;
        // At most five flag, width or precision characters may follow the '%': "%05.1f" fits, with
        // end stopping on 'f'.
        while (end < pattern.size() && end - i < 6 && IsDirectiveChar(pattern[end])) {
            ++end;
        }
        if (end >= pattern.size() ||
            std::string_view("dfsi").find(pattern[end]) == std::string_view::npos) {
            // An unknown conversion or an over-long directive is copied as text, so "%x" stays
            // "%x".
            out.push_back(c);
            ++i;
            continue;
        }
        const char conversion = pattern[end];
        if (next != args.end()) {
            out += Printf(pattern.substr(i, end - i), *next, conversion);
            ++next;
        }
        i = end + 1;
    }
    return out;
}

}  // namespace corvellum
