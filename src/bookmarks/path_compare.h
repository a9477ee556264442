// Paths compared the way the user sees them on a case-insensitive system.
#pragma once

#include <string_view>

namespace corvellum {

// Equal UTF-16 units after lower-casing each (accented and non-Latin letters too).
bool SamePathIgnoringCase(std::string_view a, std::string_view b);

}  // namespace corvellum
