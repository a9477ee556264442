// Spoken and shown times: "m:ss" below an hour, "h:mm:ss" from an hour on.
#pragma once

#include <string>

namespace corvellum {

// Negative, NaN and infinite values count as 0; fractions are dropped.
std::string FormatTime(double seconds);

}  // namespace corvellum
