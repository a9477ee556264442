#include "scheduler/next_due_time.h"

#include <ctime>

namespace corvellum {
namespace {

// Calendar arithmetic goes through the broken-down local time, with the daylight-saving state
// left to mktime, so that a 10:00 event stays at 10:00 across a clock change.
std::optional<std::int64_t> ShiftLocal(std::int64_t t, int days, int months) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return std::nullopt;
    local.tm_mday += days;
    local.tm_mon += months;
    if (local.tm_mon > 11) {
        local.tm_mon -= 12;
        local.tm_year += 1;
    }
    local.tm_isdst = -1;
    const std::time_t result = std::mktime(&local);
    if (result == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(result);
}

int LocalWeekday(std::int64_t t) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    return localtime_r(&when, &local) ? local.tm_wday : -1;
}

bool IsWeekend(int weekday) {
    return weekday == 0 || weekday == 6;
}

// Steps one day at a time until the weekday fits; a week always holds one.
std::optional<std::int64_t> NextDayWhere(std::int64_t t, bool weekend) {
    std::optional<std::int64_t> next = t;
    for (int i = 0; i < 7; ++i) {
        next = ShiftLocal(*next, 1, 0);
        if (!next) return std::nullopt;
        if (IsWeekend(LocalWeekday(*next)) == weekend) return next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> NextScheduledTime(std::int64_t t, std::int32_t repeatType) {
    switch (repeatType) {
        case kRepeatDaily:
            return ShiftLocal(t, 1, 0);
        case kRepeatWeekly:
            return ShiftLocal(t, 7, 0);
        case kRepeatWeekdays:
            return NextDayWhere(t, false);
        case kRepeatWeekends:
            return NextDayWhere(t, true);
        case kRepeatMonthly:
            return ShiftLocal(t, 0, 1);
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> NextScheduledTimeAfter(std::int64_t t, std::int32_t repeatType,
                                                   std::int64_t now) {
    std::optional<std::int64_t> next = NextScheduledTime(t, repeatType);
    // Bounded so that a corrupt time far in the past cannot stall the UI thread.
    for (int i = 0; next && *next <= now && i < 100000; ++i) {
        const std::optional<std::int64_t> later = NextScheduledTime(*next, repeatType);
        if (!later || *later <= *next) break;
        next = later;
    }
    return next;
}

}  // namespace corvellum
