// The add/edit form of a scheduled event: its opening values, its choice texts, and the checks
// and save behind OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/database_radio.h"
#include "storage/database_schedule.h"

namespace corvellum {

enum ScheduleSource : std::int32_t { kSourceFile = 0, kSourceRadio = 1 };

// What the form's controls hold. Combo indexes are the stored values.
struct ScheduleForm {
    std::string name{};
    std::int32_t action = 0;
    std::int32_t sourceType = kSourceFile;
    std::string filePath{};
    int stationIndex = -1;  // into the favourites the form lists; -1 = none selected
    // Date and time pickers, local time.
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    std::int32_t repeatType = 0;
    bool enabled = true;
    std::string durationText = "0";
    std::int32_t stopAction = 0;
};

// Add mode: Playback of a file (the playlist's current entry, may be empty), the first
// favourite, Once, enabled, no duration, pickers at now plus one hour.
ScheduleForm NewScheduleForm(std::int64_t now, const std::string& currentEntry,
                             const std::vector<RadioFavorite>& favorites);
// Edit mode: every field from the event; its station reselected when it still exists.
ScheduleForm EditScheduleForm(const ScheduledEvent& event,
                              const std::vector<RadioFavorite>& favorites);

// The file field and its browse button show for a file source, the station combo for a radio one.
inline bool ShowsFileField(const ScheduleForm& form) {
    return form.sourceType == kSourceFile;
}

// Translated combo texts, index = stored value.
std::vector<std::string> ScheduleActionTexts();
std::vector<std::string> ScheduleSourceTexts();
std::vector<std::string> ScheduleRepeatTexts();
std::vector<std::string> ScheduleStopTexts();
std::string ScheduleFormCaption(bool editMode);

// Where OK leaves the focus when the form stays open.
enum class ScheduleFormFocus { kNone, kName, kRadio, kFile };

struct ScheduleFormOutcome {
    bool accepted = false;  // the event was stored; the form closes with OK
    std::string message{};  // translated warning or error; empty when accepted
    std::string caption{};  // translated caption of its box
    bool isError = false;   // error icon (a failed save) rather than warning (a missing field)
    ScheduleFormFocus focus = ScheduleFormFocus::kNone;
};

// The picked date and time as Unix seconds (seconds 0, daylight saving as the local rules
// have it on that date).
std::int64_t ScheduleFormTime(const ScheduleForm& form);

// OK: checks the fields and stores the event, updating the event editId (its last run kept),
// or adding a new one when editId is 0.
ScheduleFormOutcome SubmitScheduleForm(Database& db, const ScheduleForm& form,
                                       const std::vector<RadioFavorite>& favorites,
                                       std::int32_t editId);

}  // namespace corvellum
