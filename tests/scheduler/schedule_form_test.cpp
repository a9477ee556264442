/*
 * Tests the schedule editing form and the list model on a real database. NewScheduleForm and
 * EditScheduleForm turn a time or a stored event into form fields. SubmitScheduleForm validates
 * those fields, then adds an event when the edit id is zero and updates one otherwise.
 * ScheduleListModel reads the stored events into selectable lines that can be toggled and deleted.
 * The fixture fixes the Paris zone and two radio stations whose ids, 4 and 9, differ from their
 * indexes 0 and 1, so stored ids and picked indexes cannot be confused.
 */
#include "scheduler/schedule_form.h"

#include <gtest/gtest.h>

#include "support/local_time.h"
#include "scheduler/next_due_time.h"
#include "scheduler/schedule_list.h"
#include "storage/database_fixture.h"

namespace corvellum {
namespace {

using Strings = std::vector<std::string>;
using test::LocalText;
using test::LocalTime;

class ScheduleFormTest : public test::DatabaseTest {
  protected:
    // Returns a valid file-source form opened at 09:00, which puts the picked time at 10:00, with
    // a name so it passes validation.
    ScheduleForm filled() {
        ScheduleForm f = NewScheduleForm(LocalTime(2024, 5, 10, 9, 0), "/music/a.mp3", stations);
        f.name = "News";
        return f;
    }
    // Expects exactly one stored event; when the list is empty it returns a default event instead
    // of reading past the end.
    ScheduledEvent only() {
        const auto list = ListScheduledEvents(db);
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? ScheduledEvent{} : list.front();
    }

    test::ScopedTimeZone zone{"Europe/Paris"};
    std::vector<RadioFavorite> stations{{4, "Jazz", "http://jazz.example/stream", 0, 0},
                                        {9, "Talk", "http://talk.example/live", 0, 0}};
};

TEST_F(ScheduleFormTest, AddModeOpensAnHourAheadOnTheCurrentEntry) {
    // 23:20 on New Year's Eve plus one hour rolls minute, day, month and year over to 2025-01-01
    // 00:20.
    const ScheduleForm f = NewScheduleForm(LocalTime(2024, 12, 31, 23, 20), "/m/x.ogg", stations);
    EXPECT_EQ(f.filePath, "/m/x.ogg");
    EXPECT_EQ(f.stationIndex, 0);
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 0);
    EXPECT_EQ(f.minute, 20);
    EXPECT_EQ(f.durationText, "0");
    EXPECT_TRUE(f.enabled);
    // With no stations, the station index is -1 rather than 0.
    EXPECT_EQ(NewScheduleForm(0, "", {}).stationIndex, -1);
}

TEST_F(ScheduleFormTest, MissingFieldsKeepTheFormOpenWithTheAddCaption) {
    struct Case {
        std::string name;
        std::int32_t source;
        std::string path;
        int station;
        const char* message;
        ScheduleFormFocus focus;
    };
    // Validation checks the name first, then the file for a file source, then the station for a
    // radio source. Index 2 is past the two stations and counts as no station.
    const Case cases[] = {
        {"", kSourceFile, "/a.mp3", 0, "Please enter a name.", ScheduleFormFocus::kName},
        {"N", kSourceFile, "", 0, "Please select a file.", ScheduleFormFocus::kFile},
        {"N", kSourceRadio, "/a.mp3", -1, "Please select a radio station.",
         ScheduleFormFocus::kRadio},
        {"N", kSourceRadio, "", 2, "Please select a radio station.", ScheduleFormFocus::kRadio},
    };
    for (const Case& c : cases) {
        ScheduleForm f = filled();
        f.name = c.name;
        f.sourceType = c.source;
        f.filePath = c.path;
        f.stationIndex = c.station;
        // Validation messages carry the add caption and are not errors, whether adding or editing
        // event 5.
        for (std::int32_t editId : {0, 5}) {
            const ScheduleFormOutcome out = SubmitScheduleForm(db, f, stations, editId);
            EXPECT_FALSE(out.accepted);
            EXPECT_EQ(out.message, c.message);
            EXPECT_EQ(out.caption, "Add Schedule");
            EXPECT_FALSE(out.isError);
            EXPECT_EQ(out.focus, c.focus);
        }
    }
    // No failed submit stores anything.
    EXPECT_EQ(query("SELECT count(*) FROM scheduled_events;"), "0");
}

TEST_F(ScheduleFormTest, RadioSourceStoresTheStationUrlAndId) {
    ScheduleForm f = filled();
    f.sourceType = kSourceRadio;
    f.stationIndex = 1;
    // A radio source ignores the file path and stores the station's URL as its source, along with
    // the station's id.
    f.filePath = "/ignored.mp3";
    ASSERT_TRUE(SubmitScheduleForm(db, f, stations, 0).accepted);
    const ScheduledEvent e = only();
    EXPECT_EQ(e.sourcePath, "http://talk.example/live");
    EXPECT_EQ(e.radioStationId, 9);

    // Reopened for editing, the station is selected again; a deleted one is not.
    EXPECT_EQ(EditScheduleForm(e, stations).stationIndex, 1);
    // The stored id 9 is not among the remaining stations, so no station is selected.
    EXPECT_EQ(EditScheduleForm(e, {stations[0]}).stationIndex, -1);
}

TEST_F(ScheduleFormTest, PickedTimeAndDurationAreStored) {
    struct Case {
        const char* duration;
        std::int32_t stored;
    };
    // Only a whole non-negative number is kept, with surrounding spaces allowed. Negative,
    // non-numeric, empty and partly numeric text all store 0.
    const Case cases[] = {{"45", 45}, {" 45 ", 45}, {"-5", 0}, {"abc", 0}, {"", 0}, {"12x", 0}};
    for (const Case& c : cases) {
        ScheduleForm f = filled();
        f.year = 2024;
        f.month = 3;
        f.day = 31;  // the spring clock change
        f.hour = 10;
        f.minute = 30;
        f.durationText = c.duration;
        f.repeatType = kRepeatMonthly;
        f.stopAction = 2;
        ASSERT_TRUE(SubmitScheduleForm(db, f, stations, 0).accepted);
        const ScheduledEvent e = only();
        EXPECT_EQ(e.duration, c.stored) << '"' << c.duration << '"';
        // 10:30 on the spring change day exists in CEST and is stored unchanged.
        EXPECT_EQ(LocalText(e.scheduledTime), "2024-03-31 10:30 Sun CEST");
        EXPECT_EQ(e.sourcePath, "/music/a.mp3");
        EXPECT_EQ(e.radioStationId, 0);
        EXPECT_EQ(e.repeatType, kRepeatMonthly);
        EXPECT_EQ(e.stopAction, 2);
        // Deleting each event keeps the next pass's only() check at exactly one event.
        ASSERT_TRUE(DeleteScheduledEvent(db, e.id));
    }
}

TEST_F(ScheduleFormTest, EditRewritesTheEventAndKeepsItsLastRun) {
    ASSERT_TRUE(SubmitScheduleForm(db, filled(), stations, 0).accepted);
    ScheduledEvent e = only();
    // Sets the last run directly in the database; submitting the edit must not clear it.
    ASSERT_TRUE(SetScheduledEventLastRun(db, e.id, 1234));
    e.lastRun = 1234;

    ScheduleForm f = EditScheduleForm(e, stations);
    EXPECT_EQ(f.name, "News");
    EXPECT_EQ(f.filePath, "/music/a.mp3");
    EXPECT_EQ(f.hour, 10);
    f.name = "Renamed";
    ASSERT_TRUE(SubmitScheduleForm(db, f, stations, e.id).accepted);
    const ScheduledEvent after = only();
    EXPECT_EQ(after.name, "Renamed");
    EXPECT_EQ(after.lastRun, 1234);
    // The picked fields round-trip to the same timestamp, so editing only the name leaves the time
    // alone.
    EXPECT_EQ(after.scheduledTime, e.scheduledTime);
}

TEST(ScheduleFormSave, FailuresNameTheModeInTheirCaption) {
    // A default Database is never opened, so saving fails after validation has passed.
    Database closed;
    ScheduleForm f;
    f.name = "N";
    f.filePath = "/a.mp3";
    const ScheduleFormOutcome add = SubmitScheduleForm(closed, f, {}, 0);
    EXPECT_FALSE(add.accepted);
    EXPECT_TRUE(add.isError);
    EXPECT_EQ(add.message, "Failed to add scheduled event.");
    EXPECT_EQ(add.caption, "Add Schedule");
    // A nonzero edit id switches both the message and the caption to the edit wording.
    const ScheduleFormOutcome edit = SubmitScheduleForm(closed, f, {}, 3);
    EXPECT_EQ(edit.message, "Failed to update scheduled event.");
    EXPECT_EQ(edit.caption, "Edit Schedule");
}

TEST(ScheduleFormTexts, ComboIndexesAreTheStoredValues) {
    // Each list's positions equal the values stored for those choices, so a combo index is saved
    // as it is.
    EXPECT_EQ(ScheduleActionTexts(), Strings({"Playback", "Recording", "Both"}));
    EXPECT_EQ(ScheduleRepeatTexts()[kRepeatWeekends], "Weekends");
    EXPECT_EQ(ScheduleStopTexts(), Strings({"Both", "Playback only", "Recording only"}));
    // The form's own title differs from the "Edit Schedule" caption used for its messages.
    EXPECT_EQ(ScheduleFormCaption(true), "Edit Scheduled Event");
}

class ScheduleListTest : public test::DatabaseTest {
  protected:
    // Adds a file event in which only the name and time vary; the returned id must be positive.
    void add(const char* name, std::int64_t when) {
        ScheduledEvent e;
        e.name = name;
        e.sourcePath = "/a.mp3";
        e.scheduledTime = when;
        ASSERT_GT(AddScheduledEvent(db, e), 0);
    }
};

TEST_F(ScheduleListTest, EnterTogglesAndKeepsTheLine) {
    add("A", 100);
    add("B", 200);
    ScheduleListModel list(db);
    // A list with events starts with its first line selected.
    EXPECT_EQ(list.selected(), 0);
    list.select(1);
    EXPECT_EQ(list.toggleSelected(), "Disabled");
    EXPECT_EQ(list.selected(), 1);
    // rfind with position 0 can only match at the start, so this checks that the line begins with
    // the state and the name.
    EXPECT_EQ(list.lines()[1].rfind("[Off] B", 0), 0u) << list.lines()[1];
    EXPECT_EQ(list.toggleSelected(), "Enabled");
    EXPECT_EQ(list.lines()[1].rfind("[On] B", 0), 0u);
}

TEST_F(ScheduleListTest, DeleteKeepsTheIndexOrTakesTheLastLine) {
    add("A", 100);
    add("B", 200);
    add("C", 300);
    ScheduleListModel list(db);
    list.select(0);
    EXPECT_EQ(list.deleteSelected(), "Schedule removed");
    // Deleting the first of three lines keeps index 0, which now holds B.
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(list.eventToEdit()->name, "B");
    list.select(1);
    list.deleteSelected();
    // Deleting the last line moves the selection up to the new last line.
    EXPECT_EQ(list.selected(), 0);
    list.deleteSelected();
    // An empty list has no selection; delete, toggle and edit then do nothing and return empty
    // results.
    EXPECT_EQ(list.selected(), -1);
    EXPECT_TRUE(list.lines().empty());
    EXPECT_EQ(list.deleteSelected(), "");
    EXPECT_EQ(list.toggleSelected(), "");
    EXPECT_FALSE(list.eventToEdit());
    EXPECT_EQ(ScheduleListModel::noSelectionText(), "No schedule selected");
}

}  // namespace
}  // namespace corvellum
