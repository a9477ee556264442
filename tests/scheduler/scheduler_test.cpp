/*
 * Runs CheckScheduledEvents and EndScheduledEvent against stored events, with a fake player, timer
 * and speech output. In these tests a check fires each enabled event whose time is at or before
 * the check time and later than its last run, in time order. It then records the run and moves a
 * repeating event to its next occurrence or disables a once event. An event with a duration arms
 * the end timer, and EndScheduledEvent later applies the pending stop action, with SchedulerRun
 * holding the mute and end state the two calls share.
 */
#include "scheduler/scheduler.h"

#include <gtest/gtest.h>

#include "support/local_time.h"
#include "scheduler/next_due_time.h"
#include "scheduler_fakes.h"
#include "storage/database_fixture.h"
#include "storage/database_schedule.h"

namespace corvellum {
namespace {

using Strings = std::vector<std::string>;
using test::LocalText;
using test::LocalTime;

class SchedulerCheck : public test::DatabaseTest {
  protected:
    // The defaults give a once playback event with no duration. The source path is built from the
    // name, so the player calls show which event played.
    std::int32_t add(const std::string& name, std::int64_t when, std::int32_t repeat = kRepeatOnce,
                     std::int32_t action = kActionPlayback, std::int32_t duration = 0,
                     std::int32_t stop = kStopBoth) {
        ScheduledEvent e;
        e.name = name;
        e.sourcePath = "/music/" + name + ".mp3";
        e.scheduledTime = when;
        e.repeatType = repeat;
        e.action = action;
        e.duration = duration;
        e.stopAction = stop;
        const std::int32_t id = AddScheduledEvent(db, e);
        EXPECT_GT(id, 0);
        return id;
    }

    // Reads the event back from the database, since the scheduler changes it there and not in any
    // copy the test holds.
    ScheduledEvent stored(std::int32_t id) {
        for (const ScheduledEvent& e : ListScheduledEvents(db)) {
            if (e.id == id) return e;
        }
        ADD_FAILURE() << "no event " << id;
        return {};
    }

    // One tick of the 60-second check at the given time.
    void checkAt(std::int64_t t) {
        now = t;
        CheckScheduledEvents(run, t);
    }

    test::ScopedTimeZone zone{"Europe/Paris"};
    test::FakePlayer player;
    test::FakeTimer timer;
    test::RecordingAnnouncer speech;
    SchedulerRun run{db, player, speech, timer};
    const std::int64_t ten = LocalTime(2024, 5, 10, 10, 0);  // a Friday
};

TEST_F(SchedulerCheck, FiresAtTheFirstCheckAtOrAfterItsTimeAndOnlyOnce) {
    const std::int32_t id = add("News", ten, kRepeatDaily);

    checkAt(ten - 30);
    EXPECT_TRUE(player.calls.empty());

    // Firing 29 s late still counts, and lastRun records the check time ten + 29, not the
    // scheduled ten.
    checkAt(ten + 29);
    EXPECT_EQ(player.calls, Strings({"play /music/News.mp3"}));
    EXPECT_EQ(speech.said, Strings({"Scheduled event: News"}));
    EXPECT_TRUE(speech.interrupts);
    const ScheduledEvent e = stored(id);
    EXPECT_EQ(e.lastRun, ten + 29);
    EXPECT_EQ(LocalText(e.scheduledTime), "2024-05-11 10:00 Sat CEST");
    EXPECT_TRUE(e.enabled);
    // The event has no duration, so no end timer is started.
    EXPECT_TRUE(timer.starts.empty());

    // The event now lies at tomorrow's 10:00, so the check a minute later finds nothing due.
    checkAt(ten + 89);
    EXPECT_EQ(player.calls.size(), 1u);
}

TEST_F(SchedulerCheck, OnceEventIsDisabledAndKeepsItsTime) {
    const std::int32_t id = add("Alarm", ten);
    checkAt(ten + 10);
    const ScheduledEvent e = stored(id);
    EXPECT_FALSE(e.enabled);
    // A once event keeps its time and is switched off, and its label shows the off state.
    EXPECT_EQ(e.scheduledTime, ten);
    EXPECT_EQ(e.label.rfind("[Off] Alarm", 0), 0u) << e.label;

    checkAt(ten + 70);
    EXPECT_EQ(player.calls.size(), 1u);
}

TEST_F(SchedulerCheck, DisabledEventsDoNotFire) {
    const std::int32_t id = add("Off", ten);
    ASSERT_TRUE(SetScheduledEventEnabled(db, id, false));
    checkAt(ten + 10);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(speech.said.empty());
}

TEST_F(SchedulerCheck, EventsDueTogetherAllRunInTimeOrderAndTheLastOnePlays) {
    add("Second", ten - 60);
    // The events are added in reverse order, yet the earlier scheduled time still runs first,
    // which leaves Second as the entry that plays.
    add("First", ten - 120);
    checkAt(ten);
    EXPECT_EQ(player.calls, Strings({"play /music/First.mp3", "play /music/Second.mp3"}));
    EXPECT_EQ(speech.said, Strings({"Scheduled event: First", "Scheduled event: Second"}));
}

TEST_F(SchedulerCheck, MissedWhileAsleepFiresAtTheNextCheckThenWaitsForItsNextOccurrence) {
    const std::int32_t daily = add("Daily", ten, kRepeatDaily);
    const std::int32_t weekly = add("Weekly", ten, kRepeatWeekly);
    // Asleep from before 10:00 Friday until Monday 08:00.
    const std::int64_t wake = LocalTime(2024, 5, 13, 8, 0);
    // Each event fires only once on waking, even though several occurrences were missed. Daily
    // then jumps to the first occurrence after waking, Monday 10:00, and Weekly to the next
    // Friday.
    checkAt(wake);
    EXPECT_EQ(player.calls.size(), 2u);
    EXPECT_EQ(LocalText(stored(daily).scheduledTime), "2024-05-13 10:00 Mon CEST");
    EXPECT_EQ(LocalText(stored(weekly).scheduledTime), "2024-05-17 10:00 Fri CEST");

    checkAt(LocalTime(2024, 5, 13, 10, 0));
    EXPECT_EQ(player.calls.back(), "play /music/Daily.mp3");
    EXPECT_EQ(player.calls.size(), 3u);
}

TEST_F(SchedulerCheck, EditedTimeFiresAgainOnlyWhenLaterThanTheLastRun) {
    const std::int32_t id = add("Edited", ten);
    checkAt(ten + 5);
    ScheduledEvent e = stored(id);
    // The once event was disabled by its run; enabling it again leaves only the time rule to
    // decide.
    e.enabled = true;

    e.scheduledTime = ten + 3;  // before the last run
    ASSERT_TRUE(UpdateScheduledEvent(db, e));
    // ten + 3 is before the last run at ten + 5, so it counts as already done.
    checkAt(ten + 65);
    EXPECT_EQ(player.calls.size(), 1u);

    e.scheduledTime = ten + 60;  // after the last run, already past
    ASSERT_TRUE(UpdateScheduledEvent(db, e));
    // ten + 60 is after the last run, so the event fires at the next check even though its time
    // has passed.
    checkAt(ten + 125);
    EXPECT_EQ(player.calls.size(), 2u);
}

TEST_F(SchedulerCheck, RecordingEventPlaysMutedRecordsAndEndsByItsStopAction) {
    add("Show", ten, kRepeatOnce, kActionRecording, 30, kStopRecording);
    checkAt(ten);
    // Mute is requested before play, and recording is started after play.
    EXPECT_EQ(player.calls, Strings({"mute", "play /music/Show.mp3", "record"}));
    EXPECT_TRUE(run.scheduledMute);
    // 30 minutes become 1,800,000 ms for the timer, and endsAt is the check time plus 1800 s.
    EXPECT_EQ(timer.starts, std::vector<int>({30 * 60000}));
    EXPECT_EQ(run.endsAt, ten + 1800);

    speech.said.clear();
    // Stands for the end timer firing.
    EndScheduledEvent(run);
    // Recording stops, the sound comes back, playback goes on.
    EXPECT_EQ(player.calls,
              Strings({"mute", "play /music/Show.mp3", "record", "unmute", "stop recording"}));
    EXPECT_FALSE(run.scheduledMute);
    EXPECT_FALSE(run.endsAt);
    EXPECT_EQ(speech.said, Strings({"Scheduled recording ended"}));
}

TEST_F(SchedulerCheck, BothActionRecordsAudiblyAndLeavesARunningRecordingAlone) {
    add("Both", ten, kRepeatOnce, kActionBoth);
    player.recording = true;
    checkAt(ten);
    // The Both action neither mutes nor toggles, since toggling a running recording would stop it.
    EXPECT_EQ(player.calls, Strings({"play /music/Both.mp3"}));
    EXPECT_FALSE(run.scheduledMute);
}

TEST_F(SchedulerCheck, ALaterEventWithADurationReplacesTheEndTimer) {
    add("Long", ten - 60, kRepeatOnce, kActionPlayback, 90, kStopBoth);
    add("Short", ten, kRepeatOnce, kActionPlayback, 5, kStopPlayback);
    add("Open", ten + 30, kRepeatOnce, kActionPlayback, 0, kStopRecording);
    checkAt(ten + 30);
    // Long and Short each start the timer in turn, so Short's 5 minutes replace Long's 90. Open
    // has no duration and changes neither the timer nor the stop action.
    EXPECT_EQ(timer.starts, std::vector<int>({90 * 60000, 5 * 60000}));
    EXPECT_EQ(run.pendingStopAction, kStopPlayback);
    // The end time counts from the check time ten + 30, not from Short's scheduled ten.
    EXPECT_EQ(run.endsAt, ten + 30 + 300);
}

TEST_F(SchedulerCheck, EndOfEventByStopAction) {
    struct Case {
        std::int32_t stop;
        bool recording;
        Strings calls;
        Strings said;
    };
    // Stop both stops playback and then recording. Stop recording with no recording running, and
    // the unknown action 7, do nothing and say nothing.
    const Case cases[] = {
        {kStopBoth, true, {"stop", "stop recording"}, {"Scheduled event ended"}},
        {kStopBoth, false, {"stop"}, {"Scheduled event ended"}},
        {kStopPlayback, true, {"stop"}, {"Scheduled playback ended"}},
        {kStopRecording, true, {"stop recording"}, {"Scheduled recording ended"}},
        {kStopRecording, false, {}, {}},
        {7, true, {}, {}},
    };
    for (const Case& c : cases) {
        test::FakePlayer p;
        p.recording = c.recording;
        test::RecordingAnnouncer a;
        // Each case gets a fresh player and announcer, so only this end call's requests are
        // compared.
        SchedulerRun r{db, p, a, timer};
        r.pendingStopAction = c.stop;
        EndScheduledEvent(r);
        EXPECT_EQ(p.calls, c.calls) << "stop " << c.stop << " recording " << c.recording;
        EXPECT_EQ(a.said, c.said) << "stop " << c.stop;
    }
}

TEST(ScheduleEndDelay, MinutesBecomeMillisecondsWithinWhatATimerTakes) {
    EXPECT_EQ(ScheduleEndDelayMs(1), 60000);
    // 35791 × 60000 = 2,147,460,000, which still fits under 2,147,483,647.
    EXPECT_EQ(ScheduleEndDelayMs(35791), 35791 * 60000);
    // 35792 minutes and more would overflow a 32-bit millisecond count.
    EXPECT_EQ(ScheduleEndDelayMs(35792), 2147483647);
    EXPECT_EQ(ScheduleEndDelayMs(2147483647), 2147483647);
}

TEST(SchedulerWithoutDatabase, NothingFires) {
    Database closed;
    test::FakePlayer player;
    test::FakeTimer timer;
    test::RecordingAnnouncer speech;
    SchedulerRun run{closed, player, speech, timer};
    // A default Database is not open, so the check reads no events and fires nothing.
    CheckScheduledEvents(run, 1'700'000'000);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(speech.said.empty());
}

}  // namespace
}  // namespace corvellum
