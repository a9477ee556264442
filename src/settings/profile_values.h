// Typed reading and writing of profile values with the conversions Windows
// applies: integers from their leading digits, floating-point values by atof,
// strings cut to a character buffer counted in UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace corvellum {

// Leading blanks, an optional sign, then decimal digits; no digits gives 0.
// Values beyond the 32-bit range saturate.
std::int32_t ParseProfileInt(std::string_view text);
// atof in the "C" locale whatever the process locale; NaN and text without a number give 0.
double ParseAtof(std::string_view text);
// printf("%.Nf") in the "C" locale.
std::string FormatFixed(double value, int decimals);

// A missing or empty key gives the default.
std::int32_t ReadProfileInt(const IniDocument& doc, std::string_view section, std::string_view key,
                            std::int32_t defaultValue);
bool ReadProfileBool(const IniDocument& doc, std::string_view section, std::string_view key,
                     bool defaultValue);
// A missing key gives the default; the value is cut to bufferSize - 1 UTF-16 units (a C buffer
// keeps room for its terminator) and invalid UTF-8 becomes U+FFFD.
std::string ReadProfileString(const IniDocument& doc, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferSize);
// The text (default when missing, 32-character buffer) converted with atof.
double ReadProfileFloat(const IniDocument& doc, std::string_view section, std::string_view key,
                        std::string_view defaultText);

void WriteProfileInt(IniDocument& doc, std::string_view section, std::string_view key,
                     std::int64_t value);
void WriteProfileBool(IniDocument& doc, std::string_view section, std::string_view key, bool value);
void WriteProfileFloat(IniDocument& doc, std::string_view section, std::string_view key,
                       double value, int decimals);
void WriteProfileString(IniDocument& doc, std::string_view section, std::string_view key,
                        std::string_view value);

// Cuts a stored text to a character buffer as ReadProfileString does.
std::string CutProfileString(std::string_view text, std::size_t bufferSize);

// The values of keys "<prefix><n>" (n written without leading zeros) with n below count, by n.
// Works from the keys present, so a huge stored count costs nothing.
std::map<int, std::string> NumberedEntries(const IniDocument& doc, std::string_view section,
                                           std::string_view prefix, std::int32_t count);

}  // namespace corvellum
