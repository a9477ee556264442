/*
 * Pins NextScheduledTime and NextScheduledTimeAfter in the Paris time zone. Each repeat kind must
 * land on the same local time of day across year ends, short months and both clock changes, while
 * once and unknown kinds yield no time. Results are compared as local text, so a wrong offset
 * shows up as a wrong hour or zone name.
 */
#include "scheduler/next_due_time.h"

#include <gtest/gtest.h>

#include "support/local_time.h"

namespace corvellum {
namespace {

using test::LocalText;
using test::LocalTime;

class NextDueTime : public ::testing::Test {
  protected:
    // Every test in this fixture runs under Europe/Paris, which is where the CET and CEST in the
    // expected strings come from.
    test::ScopedTimeZone zone{"Europe/Paris"};
};

TEST_F(NextDueTime, EachRepeatKindKeepsTheLocalTimeOfDay) {
    struct Case {
        std::int64_t from;
        std::int32_t repeat;
        const char* expected;
    };
    // For weekdays, Friday 12 May and Saturday 13 May both lead to Monday 15. For weekends, Sunday
    // 14 and Monday 15 both lead to Saturday 20.
    const Case cases[] = {
        {LocalTime(2023, 5, 10, 10, 0), kRepeatDaily, "2023-05-11 10:00 Thu CEST"},
        {LocalTime(2023, 12, 31, 23, 30), kRepeatDaily, "2024-01-01 23:30 Mon CET"},
        {LocalTime(2023, 5, 10, 10, 0), kRepeatWeekly, "2023-05-17 10:00 Wed CEST"},
        {LocalTime(2023, 5, 12, 7, 15), kRepeatWeekdays, "2023-05-15 07:15 Mon CEST"},
        {LocalTime(2023, 5, 10, 7, 15), kRepeatWeekdays, "2023-05-11 07:15 Thu CEST"},
        {LocalTime(2023, 5, 13, 7, 15), kRepeatWeekdays, "2023-05-15 07:15 Mon CEST"},
        {LocalTime(2023, 5, 14, 9, 0), kRepeatWeekends, "2023-05-20 09:00 Sat CEST"},
        {LocalTime(2023, 5, 13, 9, 0), kRepeatWeekends, "2023-05-14 09:00 Sun CEST"},
        {LocalTime(2023, 5, 15, 9, 0), kRepeatWeekends, "2023-05-20 09:00 Sat CEST"},
        // A day the next month lacks runs over, as mktime normalises it.
        {LocalTime(2023, 1, 31, 10, 0), kRepeatMonthly, "2023-03-03 10:00 Fri CET"},
        {LocalTime(2024, 1, 31, 10, 0), kRepeatMonthly, "2024-03-02 10:00 Sat CET"},
        {LocalTime(2023, 12, 15, 10, 0), kRepeatMonthly, "2024-01-15 10:00 Mon CET"},
    };
    for (const Case& c : cases) {
        const auto next = NextScheduledTime(c.from, c.repeat);
        ASSERT_TRUE(next.has_value()) << LocalText(c.from);
        EXPECT_EQ(LocalText(*next), c.expected)
            << "from " << LocalText(c.from) << " kind " << c.repeat;
    }
}

TEST_F(NextDueTime, ClockChangesDoNotMoveTheTimeOfDay) {
    // 31 March 2024 and 27 October 2024 are the changes in Paris: those days last 23 and 25 h.
    const std::int64_t springEve = LocalTime(2024, 3, 30, 10, 0);
    // The day step is taken in local time; a fixed step of 86400 s from this 10:00 would land at
    // 11:00 CEST.
    EXPECT_EQ(NextScheduledTime(springEve, kRepeatDaily), springEve + 23 * 3600);
    EXPECT_EQ(LocalText(*NextScheduledTime(springEve, kRepeatWeekends)),
              "2024-03-31 10:00 Sun CEST");

    const std::int64_t autumnEve = LocalTime(2024, 10, 26, 10, 0);
    // Here a fixed step of 86400 s would land at 09:00 CET, one hour short of the local time.
    EXPECT_EQ(NextScheduledTime(autumnEve, kRepeatDaily), autumnEve + 25 * 3600);
    EXPECT_EQ(LocalText(*NextScheduledTime(autumnEve, kRepeatWeekly)), "2024-11-02 10:00 Sat CET");

    EXPECT_EQ(LocalText(*NextScheduledTime(LocalTime(2024, 3, 15, 10, 0), kRepeatMonthly)),
              "2024-04-15 10:00 Mon CEST");
    EXPECT_EQ(LocalText(*NextScheduledTime(LocalTime(2024, 10, 15, 10, 0), kRepeatMonthly)),
              "2024-11-15 10:00 Fri CET");
}

TEST_F(NextDueTime, OnceAndUnknownKindsHaveNoNextTime) {
    const std::int64_t t = LocalTime(2023, 5, 10, 10, 0);
    // 6 and -1 give no value, the same as a once event.
    EXPECT_FALSE(NextScheduledTime(t, kRepeatOnce));
    EXPECT_FALSE(NextScheduledTime(t, 6));
    EXPECT_FALSE(NextScheduledTime(t, -1));
    // A once event has no later occurrence, even when one is asked for after a later time.
    EXPECT_FALSE(NextScheduledTimeAfter(t, kRepeatOnce, t + 86400 * 5));
}

TEST_F(NextDueTime, AfterSkipsOccurrencesAlreadyPast) {
    const std::int64_t t = LocalTime(2023, 5, 12, 7, 0);  // a Friday
    // Checked Friday 07:01: the next occurrence is the plain next one.
    EXPECT_EQ(LocalText(*NextScheduledTimeAfter(t, kRepeatWeekdays, t + 60)),
              "2023-05-15 07:00 Mon CEST");
    // The machine was off until Tuesday noon: Wednesday is the next one, not Monday.
    const std::int64_t tuesdayNoon = LocalTime(2023, 5, 16, 12, 0);
    // Monday 15 and Tuesday 16 at 07:00 are both at or before Tuesday noon, so the first
    // occurrence strictly after it is Wednesday.
    EXPECT_EQ(LocalText(*NextScheduledTimeAfter(t, kRepeatWeekdays, tuesdayNoon)),
              "2023-05-17 07:00 Wed CEST");
    // Exactly at an occurrence counts as past: it is the one that just fired.
    EXPECT_EQ(LocalText(*NextScheduledTimeAfter(t, kRepeatDaily, t + 86400)),
              "2023-05-14 07:00 Sun CEST");
}

}  // namespace
}  // namespace corvellum
