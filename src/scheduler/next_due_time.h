// When a repeating scheduled event falls due next.
#pragma once

#include <cstdint>
#include <optional>

namespace corvellum {

enum ScheduleRepeat : std::int32_t {
    kRepeatOnce = 0,
    kRepeatDaily = 1,
    kRepeatWeekly = 2,
    kRepeatWeekdays = 3,
    kRepeatWeekends = 4,
    kRepeatMonthly = 5,
};

// The occurrence after t (Unix seconds) in local time: the same wall-clock time one day, one
// week, the next Monday-to-Friday day, the next Saturday or Sunday, or one month later. A month
// day the next month lacks runs over into the month after (31 January gives 3 March in a
// common year). Nothing for Once and for unknown kinds.
std::optional<std::int64_t> NextScheduledTime(std::int64_t t, std::int32_t repeatType);

// The first occurrence after now, stepping from t, so that an event whose checks were missed
// for days (the machine was off) waits for its next real occurrence. Nothing for Once and for
// unknown kinds.
std::optional<std::int64_t> NextScheduledTimeAfter(std::int64_t t, std::int32_t repeatType,
                                                   std::int64_t now);

}  // namespace corvellum
