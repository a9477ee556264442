/*
 * Builds the untranslated spoken strings for parameter values and effect switches.
 * EffectParameterText picks a number format per id and fills in the row's name and unit. Format
 * runs printf under the C locale, so decimals always use a point. The toggle and reverb texts
 * index fixed name lists after a range check.
 */
#include "audio/effect_params_text.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

#include "audio/effect_params_table.h"

namespace corvellum {

namespace {

// printf into the 64-byte buffer the texts have always used, with a "." decimal point whatever
// locale the interface runs under.
std::string Format(const char* format, ...) {
    // Created once; if newlocale fails, formatting falls back to the thread's current locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // uselocale affects only this thread, and the previous locale is restored before returning.
    const locale_t previous = cLocale ? uselocale(cLocale) : locale_t{};
    char buffer[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (cLocale) uselocale(previous);
    // An encoding error gives empty text; a longer result is cut to 63 characters by vsnprintf.
    return n < 0 ? std::string() : std::string(buffer);
}

constexpr const char* kStreamNames[4] = {"Volume", "Pitch", "Tempo", "Rate"};
constexpr const char* kDspNames[8] = {"Reverb",       "Echo",          "EQ",          "Compressor",
                                      "Stereo Width", "Center Cancel", "Convolution", "3D Audio"};
constexpr const char* kReverbNames[4] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};

}  // namespace

std::string EffectParameterText(int id, float value) {
    const EffectParamRow* row = EffectParamRowOf(id);
    if (!row) return {};
    switch (id) {
        case 0:
            // Volume is spoken as a percentage rounded half up: 0.854 gives 85.9, truncated to 85,
            // so "Volume 85%".
            return Format("%s %d%s", row->name, static_cast<int>(value * 100.0f + 0.5f), row->unit);
        case 1:
        case 18:
        case 19:
        case 20:
            // Pitch and the three EQ bands always carry a sign: 2 reads "+2" and 0 reads "+0".
            return Format("%s %+.0f%s", row->name, static_cast<double>(value), row->unit);
        case 3:
            // Rate keeps two decimals: 1.25 reads "Rate 1.25x".
            return Format("%s %.2f%s", row->name, static_cast<double>(value), row->unit);
        case 33:
            // These 0/1 values are floats, so 0.5 splits them.
            return Format("3D Mode: %s", value >= 0.5f ? "5.1 Surround" : "Binaural");
        case 34:
            return Format("3D Rear Speaker: %s", value >= 0.5f ? "On" : "Off");
        case 8:
        case 11: {
            // Whole numbers would say every HF ratio (0.001..0.999) as 0 or 1 and give decay times
            // half a second apart the same text: keep the decimals that matter.
            std::string number = Format("%.3f", static_cast<double>(value));
            while (!number.empty() && number.back() == '0') number.pop_back();
            // Stripping zeros from "2.000" leaves "2.", so the bare point goes too; 1.490 reads
            // "1.49" and 0.500 reads "0.5".
            if (!number.empty() && number.back() == '.') number.pop_back();
            return Format("%s %s%s", row->name, number.c_str(), row->unit);
        }
        default:
            // Every other id rounds to a whole number: Tempo -75 reads "Tempo -75%".
            return Format("%s %.0f%s", row->name, static_cast<double>(value), row->unit);
    }
}

std::string StreamEffectToggleText(int index, bool on) {
    if (index < 0 || index >= 4) return {};
    // Indexes 0..3 match the stream switches read by IsStreamEffectEnabled.
    return std::string(kStreamNames[index]) + (on ? " enabled" : " disabled");
}

std::string DspEffectToggleText(int index, bool on) {
    if (index < 0 || index >= 8) return {};
    return std::string(kDspNames[index]) + (on ? " enabled" : " disabled");
}

std::string ReverbAlgorithmText(int algorithm) {
    if (algorithm < 0 || algorithm > 3) return {};
    return std::string("Reverb: ") + kReverbNames[algorithm];
}

}  // namespace corvellum
