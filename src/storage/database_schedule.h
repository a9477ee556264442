// Scheduled events: playback or recording started at set times, once or repeatedly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/database.h"

namespace corvellum {

struct ScheduledEvent {
    std::int32_t id = 0;
    std::string name{};
    std::int32_t action = 0;  // 0 Play, 1 Record, 2 Play+Record
    std::int32_t sourceType = 0;
    std::string sourcePath{};
    std::int32_t radioStationId = 0;  // a radio favorite's id, 0 = none
    std::int64_t scheduledTime = 0;   // next due time
    std::int32_t repeatType = 0;  // 0 Once, 1 Daily, 2 Weekly, 3 Weekdays, 4 Weekends, 5 Monthly
    bool enabled = true;
    std::int64_t lastRun = 0;   // 0 = never
    std::int32_t duration = 0;  // minutes, 0 = open-ended
    std::int32_t stopAction = 0;
    std::string label{};  // "[On] Morning news - Play @ 2024-05-06 07:30 (Weekdays) [30 min]"
};

// Stores every field but id, lastRun (stored as 0) and label; the new id, or -1.
std::int32_t AddScheduledEvent(Database& db, const ScheduledEvent& event);
// Rewrites the event with event.id from the same fields; lastRun is left as stored.
bool UpdateScheduledEvent(Database& db, const ScheduledEvent& event);
bool DeleteScheduledEvent(Database& db, std::int32_t id);
bool SetScheduledEventEnabled(Database& db, std::int32_t id, bool enabled);
bool SetScheduledEventLastRun(Database& db, std::int32_t id, std::int64_t time);
bool SetScheduledEventTime(Database& db, std::int32_t id, std::int64_t time);
// All events by due time, each with its label.
std::vector<ScheduledEvent> ListScheduledEvents(Database& db);
// Enabled events due now or earlier that have not run since they fell due; no labels.
std::vector<ScheduledEvent> ListDueScheduledEvents(Database& db);

// The list line of an event; the time is shown in local time. The words are fixed
// English, not translated.
std::string ScheduledEventLabel(const ScheduledEvent& event);

}  // namespace corvellum
