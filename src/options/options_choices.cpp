/*
 * Holds the fixed value lists behind the Options combo boxes and the text-to-number rules used
 * when edits are read back. Each ChoiceList is a span over a static array, so it stays valid after
 * the function returns. ChoiceIndex maps a stored value to a combo line and ChoiceValue maps a
 * line back to a value; both fall back to the list's fallbackIndex.
 */
#include "options/options_choices.h"

#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace corvellum {

namespace {

constexpr std::array kVolumeSteps{1, 2, 5, 10, 15, 20, 25};
constexpr std::array kRememberMinutes{0, 5, 10, 20, 30, 45, 60};
constexpr std::array kBufferSizes{100, 200, 300, 500, 1000, 2000};
constexpr std::array kUpdatePeriods{5, 10, 20, 50, 100, 200};
constexpr std::array kBitrates{128, 160, 192, 224, 256, 320};
constexpr std::array kFilterLengths{8, 16, 32, 64, 128};

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

ChoiceList VolumeStepPercents() {
    return {kVolumeSteps, 1};
}
ChoiceList RememberPosMinutes() {
    return {kRememberMinutes, 0};
}
ChoiceList ToneLevelPercents() {
    static constexpr int kLevels[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    return {kLevels, 4};
}
ChoiceList BufferSizesMs() {
    return {kBufferSizes, 3};
}
ChoiceList UpdatePeriodsMs() {
    return {kUpdatePeriods, 4};
}
ChoiceList RecordingBitrates() {
    return {kBitrates, 2};
}
ChoiceList AAFilterLengths() {
    return {kFilterLengths, 2};
}

int ChoiceIndex(const ChoiceList& list, int value) {
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        if (list.values[i] == value) return static_cast<int>(i);
    }
    return list.fallbackIndex;
}

int ChoiceValue(const ChoiceList& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.values.size())) index = list.fallbackIndex;
    return list.values[static_cast<std::size_t>(index)];
}

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX+1 keeps long digit runs from overflowing and lets "-2147483648" come
        // out as INT_MIN. Positive results are cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

double LeadingDouble(std::string_view text) {
    std::string copy(text);  // strtod needs a terminated string
    // strtod also reads exponents, so "1e3" gives 1000.
    return std::strtod(copy.c_str(), nullptr);
}

std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts no '+' and reports overflow as an error. The end check rejects trailing
    // text such as "12a", and value < 0 rejects "-5".
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string FileNamePart(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    // A path without a separator is returned whole; a path ending in a separator gives an empty
    // name.
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace corvellum
