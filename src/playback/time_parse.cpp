#include "playback/time_parse.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>

namespace corvellum {

namespace {

// Reads conversions one after another as scanf does: numbers skip leading white space, a
// literal ':' must come next exactly.
class TimeScanner {
  public:
    explicit TimeScanner(std::string_view text) : text(text) {}

    bool Int(double& value) {
        SkipSpace();
        std::size_t i = pos;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        const std::size_t digits = i;
        long long n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Saturates where scanf would overflow an int.
            if (n <= INT_MAX) n = n * 10 + (text[i] - '0');
            ++i;
        }
        if (i == digits) return false;
        if (n > INT_MAX)
            n = negative ? -static_cast<long long>(INT_MAX) - 1 : INT_MAX;
        else if (negative)
            n = -n;
        value = static_cast<double>(n);
        pos = i;
        return true;
    }

    bool Double(double& value) {
        SkipSpace();
        std::size_t i = pos;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
        double parsed = 0;
        const char* begin = text.data() + i;
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), parsed);
        if (end == begin) return false;
        // Out of range still consumed the number; scanf gives the infinity or zero it rounds to.
        if (error == std::errc::result_out_of_range && std::fabs(parsed) < 1) parsed = 0;
        value = negative ? -parsed : parsed;
        pos = static_cast<std::size_t>(end - text.data());
        return true;
    }

    bool Colon() {
        if (pos >= text.size() || text[pos] != ':') return false;
        ++pos;
        return true;
    }

  private:
    void SkipSpace() {
        while (pos < text.size() &&
               (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
            ++pos;
        }
    }

    std::string_view text;
    std::size_t pos = 0;
};

}  // namespace

double ParseChapterTime(std::string_view text) {
    double h = 0, m = 0, s = 0;
    double time = 0;
    TimeScanner full(text);
    TimeScanner minutes(text);
    TimeScanner seconds(text);
    if (full.Int(h) && full.Colon() && full.Int(m) && full.Colon() && full.Double(s)) {
        time = h * 3600 + m * 60 + s;
    } else if (minutes.Int(m) && minutes.Colon() && minutes.Double(s)) {
        time = m * 60 + s;
    } else if (seconds.Double(s)) {
        time = s;
    }
    // "nan" and "inf" read as numbers, but no chapter can start there.
    return std::isfinite(time) ? time : 0;
}

std::optional<double> ParseJumpTime(std::string_view text) {
    double h = 0, m = 0, s = 0;
    std::optional<double> result;
    TimeScanner full(text);
    TimeScanner minutes(text);
    TimeScanner seconds(text);
    if (full.Int(h) && full.Colon() && full.Int(m) && full.Colon() && full.Int(s)) {
        result = h * 3600 + m * 60 + s;
    } else if (minutes.Int(m) && minutes.Colon() && minutes.Int(s)) {
        result = m * 60 + s;
    } else if (seconds.Double(s)) {
        result = s;
    }
    // NaN compares false and so is refused with the negative times.
    if (result && !(*result >= 0)) return std::nullopt;
    return result;
}

}  // namespace corvellum
