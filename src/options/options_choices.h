// The fixed lists behind the Options dialog's combo boxes and the number rules of its edits.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvellum {

// Each list in the order its combo shows it; the fallback is the line selected when the stored
// value is none of them.
struct ChoiceList {
    std::span<const int> values;
    int fallbackIndex;
};

ChoiceList VolumeStepPercents();  // 1..25 %, fallback "2%"
ChoiceList RememberPosMinutes();  // Off..60, fallback "Off"
ChoiceList BufferSizesMs();       // 100..2000, fallback 500
ChoiceList UpdatePeriodsMs();     // 5..200, fallback 100
ChoiceList RecordingBitrates();   // 128..320 kbps, fallback 192
ChoiceList AAFilterLengths();     // 8..128, fallback 32
ChoiceList ToneLevelPercents();   // 10..100 % of the music, fallback 50

// The line showing value, else the list's fallback.
int ChoiceIndex(const ChoiceList& list, int value);
// The value of a line; an index outside the list gives the fallback line's value.
int ChoiceValue(const ChoiceList& list, int index);

// C's atoi and atof: leading blanks, a sign, then as many digits as there are; no digits is 0.
int LeadingInt(std::string_view text);
double LeadingDouble(std::string_view text);
// A whole non-negative number with nothing else but surrounding blanks, that fits an int.
std::optional<int> WholeNumber(std::string_view text);

// The file name part of a stored path: after the last '/' or '\'.
std::string FileNamePart(std::string_view path);

}  // namespace corvellum
