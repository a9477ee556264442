#include "common/time_text.h"

#include <cmath>
#include <cstdio>

namespace corvellum {

std::string FormatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // A length read from a file or a web answer can be any number; past this the cast to an
    // integer would be undefined, and no media lasts a million hours.
    constexpr double kLongest = 3600.0 * 1e6;
    if (seconds > kLongest) seconds = kLongest;
    const long long total = static_cast<long long>(seconds);
    const long long h = total / 3600;
    const long long m = (total / 60) % 60;
    const long long s = total % 60;
    char buf[48];
    if (h > 0) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    }
    return buf;
}

}  // namespace corvellum
