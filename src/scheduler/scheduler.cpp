/*
 * Fires due events. For each row the due query returns, it records the run, starts the player
 * through SchedulerActions, arms the end timer when there is a duration, announces the event and
 * reschedules or disables it. EndScheduledEvent is the timer's counterpart: it undoes the
 * scheduled mute and applies the stored stop action. SchedulerRun holds one timer and one
 * pendingStopAction, so a later event with a duration replaces an earlier one's end.
 */
#include "scheduler/scheduler.h"

#include <limits>
#include <string>

#include "i18n/translate.h"
#include "scheduler/next_due_time.h"
#include "storage/database_schedule.h"

namespace corvellum {
namespace {

void Say(SchedulerRun& run, const std::string& text) {
    run.announcer.announce(text, true);
}

// Playback touches neither mute nor recording. Recording and Both start a recording only when none
// is running, since toggleRecording would otherwise stop it.
void StartEvent(SchedulerRun& run, const ScheduledEvent& event) {
    if (event.action == kActionRecording) {
        // Muted before the stream starts, so nothing is heard of it.
        run.player.setMuted(true);
        run.scheduledMute = true;
    }
    run.player.replaceAndPlay(event.sourcePath);
    if ((event.action == kActionRecording || event.action == kActionBoth) &&
        !run.player.isRecording()) {
        run.player.toggleRecording();
    }
}

// A Once event is disabled instead of being moved. A repeating event gets its first time after
// now; when none can be computed, the stored time is left as it is.
void Advance(Database& db, const ScheduledEvent& event, std::int64_t now) {
    if (event.repeatType == kRepeatOnce) {
        SetScheduledEventEnabled(db, event.id, false);
        return;
    }
    if (const auto next = NextScheduledTimeAfter(event.scheduledTime, event.repeatType, now)) {
        SetScheduledEventTime(db, event.id, *next);
    }
}

}  // namespace

// 90 minutes gives 5,400,000 ms. A negative duration gives 0, and anything beyond INT_MAX ms
// (about 35,791 minutes with a 32-bit int) is capped.
int ScheduleEndDelayMs(std::int32_t durationMinutes) {
    const std::int64_t ms = static_cast<std::int64_t>(durationMinutes) * 60000;
    if (ms < 0) return 0;
    if (ms > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

void CheckScheduledEvents(SchedulerRun& run, std::int64_t now) {
    for (const ScheduledEvent& event : ListDueScheduledEvents(run.db)) {
        // A failed write does not hold the event back.
        SetScheduledEventLastRun(run.db, event.id, now);
        StartEvent(run, event);
        if (event.duration > 0) {
            const int delayMs = ScheduleEndDelayMs(event.duration);
            run.pendingStopAction = event.stopAction;
            run.endTimer.start(delayMs);
            // Whole seconds only: delayMs / 1000 truncates, so 5,400,000 gives now + 5400.
            run.endsAt = now + delayMs / 1000;
        }
        Say(run, Translate("Scheduled event:") + " " + event.name);
        // Runs after the event has started and been announced, with the same now that the due
        // query used.
        Advance(run.db, event, now);
    }
}

// endsAt is cleared whatever the stop action is, since the timer has stopped running.
void EndScheduledEvent(SchedulerRun& run) {
    run.endsAt.reset();
    if (run.scheduledMute) {
        run.player.setMuted(false);
        run.scheduledMute = false;
    }
    switch (run.pendingStopAction) {
        case kStopBoth:
            run.player.stopPlayback();
            if (run.player.isRecording()) run.player.toggleRecording();
            Say(run, Translate("Scheduled event ended"));
            break;
        case kStopPlayback:
            run.player.stopPlayback();
            Say(run, Translate("Scheduled playback ended"));
            break;
        // A recording-only stop says nothing when no recording is running. An unknown stop value
        // stops nothing, although the mute above is still undone.
        case kStopRecording:
            if (run.player.isRecording()) {
                run.player.toggleRecording();
                Say(run, Translate("Scheduled recording ended"));
            }
            break;
        default:
            break;
    }
}

}  // namespace corvellum
