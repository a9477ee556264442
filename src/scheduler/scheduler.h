// Firing due scheduled events on the 60-second check, and ending them when their duration is
// over.
#pragma once

#include <cstdint>
#include <optional>

#include "common/announcer.h"
#include "common/clock.h"
#include "scheduler/scheduler_actions.h"
#include "storage/database.h"

namespace corvellum {

// Interval of the periodic check that calls CheckScheduledEvents.
inline constexpr int kSchedulerCheckIntervalMs = 60000;

enum ScheduleAction : std::int32_t { kActionPlayback = 0, kActionRecording = 1, kActionBoth = 2 };
enum ScheduleStop : std::int32_t { kStopBoth = 0, kStopPlayback = 1, kStopRecording = 2 };

// The scheduler's run-time state and the services it drives; lives as long as the main window.
struct SchedulerRun {
    SchedulerRun(Database& database, SchedulerActions& playerActions, Announcer& speech,
                 OneShotTimer& endOfEventTimer)
        : db(database), player(playerActions), announcer(speech), endTimer(endOfEventTimer) {}

    Database& db;
    SchedulerActions& player;
    Announcer& announcer;
    // Calls EndScheduledEvent when it fires.
    OneShotTimer& endTimer;

    // The stop action of the event whose end timer runs.
    std::int32_t pendingStopAction = 0;
    // The player was muted by a Recording event.
    bool scheduledMute = false;
    // When the end timer fires (Unix seconds); nothing while it does not run.
    std::optional<std::int64_t> endsAt;
};

// Milliseconds of the end timer for a duration in minutes, held to what a timer can take.
int ScheduleEndDelayMs(std::int32_t durationMinutes);

// Fires every enabled event that fell due at or before now and has not run since: plays its
// source (muted and recording, or audible and recording, by its action), arms the end timer for
// a duration, announces it and moves it to its next time (a Once event is disabled). now is the
// clock of the database's due query.
void CheckScheduledEvents(SchedulerRun& run, std::int64_t now);

// The end timer fired: unmute what a Recording event muted and stop what the stop action names.
void EndScheduledEvent(SchedulerRun& run);

}  // namespace corvellum
