// Pins the local time zone for a test and builds and prints local times.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace corvellum::test {

// Sets TZ for the object's lifetime and restores the previous value, or removes TZ, on
// destruction; copying is deleted so the restore runs once.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ for mktime and localtime_r.
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    // Holds no value when TZ was unset, so the destructor unsets it instead.
    std::optional<std::string> saved_;
};

// Takes a full year and a month from 1 to 12, converted to tm's fields; returns epoch seconds for
// that local wall time.
inline std::int64_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime decide from the zone's rules whether daylight saving applies.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// "2024-03-31 10:00 Sun CEST"
inline std::string LocalText(std::int64_t t) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    // localtime_r fills the caller's tm instead of a shared static one.
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %a %Z", &local);
    return text;
}

}  // namespace corvellum::test
