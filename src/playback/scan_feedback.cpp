/*
 * Builds the spoken counts for folder scans. GroupedCount inserts thousands separators by
 * interface language, and WithCount places the grouped number into a translated message.
 */
#include "playback/scan_feedback.h"

#include "i18n/translate.h"

namespace corvellum {
namespace {

// The row's text with its "%s" replaced; a row without one gets the count in front.
std::string WithCount(const char* key, std::size_t count) {
    std::string text = Translate(key);
    const std::string grouped = GroupedCount(count);
    const std::size_t at = text.find("%s");
    // A translation without "%s" still carries the number, placed in front, e.g. "2,431 " before
    // the text.
    if (at == std::string::npos) return grouped + " " + text;
    text.replace(at, 2, grouped);
    return text;
}

}  // namespace

std::string GroupedCount(std::size_t count) {
    const std::string digits = std::to_string(count);
    const char* separator = CurrentLanguage() == "fr" ? " " : ",";
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three. "1234567" becomes "1,234,567", with spaces for French.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out.push_back(digits[i]);
    }
    return out;
}

std::string FilesLoadedText(std::size_t count) {
    if (count == 1) return Translate("1 file loaded");
    return WithCount("%s files loaded", count);
}

std::string ScanProgressText(std::size_t count) {
    return WithCount("Scanning: %s files found", count);
}

}  // namespace corvellum
