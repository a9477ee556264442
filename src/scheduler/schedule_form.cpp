/*
 * Builds the values the add and edit forms open with, turns the pickers back into Unix seconds,
 * and on OK checks the fields before storing the event. NewScheduleForm or EditScheduleForm fills
 * a ScheduleForm, the dialog edits it, and SubmitScheduleForm reads it back together with the same
 * favourites list, because stationIndex is a position in that list. Picker values go in through
 * localtime_r and come out through mktime, so both directions use local time and leave daylight
 * saving to the C library. A missing field gives a warning that keeps the form open with a focus
 * target, and a failed save is flagged as an error.
 */
#include "scheduler/schedule_form.h"

#include <charconv>
#include <ctime>

#include "i18n/translate.h"

namespace corvellum {
namespace {

// When localtime_r fails, the pickers keep whatever the form already held. tm_year counts from
// 1900 and tm_mon from 0, hence the offsets: tm_year 125 with tm_mon 0 becomes year 2025, month 1.
void SetPickers(ScheduleForm& form, std::int64_t t) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return;
    form.year = local.tm_year + 1900;
    form.month = local.tm_mon + 1;
    form.day = local.tm_mday;
    form.hour = local.tm_hour;
    form.minute = local.tm_min;
}

// Keeps the order of the keys, so each text's index is the stored value its combo line stands for.
std::vector<std::string> TranslateAll(std::initializer_list<const char*> keys) {
    std::vector<std::string> texts;
    for (const char* key : keys) texts.push_back(Translate(key));
    return texts;
}

// A signed whole number as the edit holds it; anything else reads as 0, and so does a
// negative number.
std::int32_t ParseDuration(const std::string& text) {
    // Surrounding spaces and tabs are trimmed first. An empty or all-blank text finds npos and
    // reads as 0.
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return 0;
    std::size_t end = text.find_last_not_of(" \t") + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars takes no leading '+', so it is stepped over here: "+15" gives 15, and a lone "+"
    // leaves an empty range that fails and reads as 0.
    if (*first == '+') ++first;
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A partial parse also gives 0, because "15m" stops at 'm' and ptr differs from last. A value
    // beyond int32 range sets ec and gives 0 as well.
    if (ec != std::errc() || ptr != last) return 0;
    return value < 0 ? 0 : value;
}

// accepted and isError stay false, so the dialog shows a warning box and keeps the form open with
// focus on the named field.
ScheduleFormOutcome Warning(const char* text, ScheduleFormFocus focus) {
    ScheduleFormOutcome out;
    out.message = Translate(text);
    // The checks carry the add caption in edit mode too.
    out.caption = Translate("Add Schedule");
    out.focus = focus;
    return out;
}

}  // namespace

// The pickers start 3600 s after now, so 14:20 shows as 15:20. stationIndex is 0 when any
// favourite exists; otherwise it is -1, so a radio submit warns.
ScheduleForm NewScheduleForm(std::int64_t now, const std::string& currentEntry,
                             const std::vector<RadioFavorite>& favorites) {
    ScheduleForm form;
    form.filePath = currentEntry;
    form.stationIndex = favorites.empty() ? -1 : 0;
    SetPickers(form, now + 3600);
    return form;
}

// Favourites are matched by id, not by position: the station is found again after a reorder, the
// last match wins if an id repeats, and stationIndex stays -1 when there is no match. filePath is
// copied only for a file source. durationText holds the minutes as decimal text, which
// ParseDuration reads back on submit.
ScheduleForm EditScheduleForm(const ScheduledEvent& event,
                              const std::vector<RadioFavorite>& favorites) {
    ScheduleForm form;
    form.name = event.name;
    form.action = event.action;
    form.sourceType = event.sourceType;
    if (event.sourceType == kSourceFile) form.filePath = event.sourcePath;
    for (std::size_t i = 0; i < favorites.size(); ++i) {
        if (event.sourceType == kSourceRadio && favorites[i].id == event.radioStationId) {
            form.stationIndex = static_cast<int>(i);
        }
    }
    SetPickers(form, event.scheduledTime);
    form.repeatType = event.repeatType;
    form.enabled = event.enabled;
    form.durationText = std::to_string(event.duration);
    form.stopAction = event.stopAction;
    return form;
}

// Each list's order is its stored values: these follow ScheduleAction 0..2, the repeat texts
// follow ScheduleRepeat 0..5 and the stop texts follow ScheduleStop 0..2. Reordering a key changes
// what gets saved.
std::vector<std::string> ScheduleActionTexts() {
    return TranslateAll({"Playback", "Recording", "Both"});
}
std::vector<std::string> ScheduleSourceTexts() {
    return TranslateAll({"File", "Radio"});
}
std::vector<std::string> ScheduleRepeatTexts() {
    return TranslateAll({"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"});
}
std::vector<std::string> ScheduleStopTexts() {
    return TranslateAll({"Both", "Playback only", "Recording only"});
}
std::string ScheduleFormCaption(bool editMode) {
    return Translate(editMode ? "Edit Scheduled Event" : "Add Scheduled Event");
}

// tm_isdst -1 lets mktime settle daylight saving for that date. mktime normalises out-of-range
// fields, so day 31 of a 30-day month becomes day 1 of the next month.
std::int64_t ScheduleFormTime(const ScheduleForm& form) {
    std::tm local{};
    local.tm_year = form.year - 1900;
    local.tm_mon = form.month - 1;
    local.tm_mday = form.day;
    local.tm_hour = form.hour;
    local.tm_min = form.minute;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The checks run name first, then station or file, so only the first missing field is reported.
// favourites must be the list the form showed, because stationIndex is bounded by it and resolved
// through it.
ScheduleFormOutcome SubmitScheduleForm(Database& db, const ScheduleForm& form,
                                       const std::vector<RadioFavorite>& favorites,
                                       std::int32_t editId) {
    if (form.name.empty()) return Warning("Please enter a name.", ScheduleFormFocus::kName);

    ScheduledEvent event;
    event.id = editId;
    event.name = form.name;
    event.action = form.action;
    event.sourceType = form.sourceType;
    if (form.sourceType == kSourceRadio) {
        // An index outside the list, including the -1 of no favourites or of a station no longer
        // present, counts as no selection.
        if (form.stationIndex < 0 || form.stationIndex >= static_cast<int>(favorites.size())) {
            return Warning("Please select a radio station.", ScheduleFormFocus::kRadio);
        }
        const RadioFavorite& station = favorites[static_cast<std::size_t>(form.stationIndex)];
        event.sourcePath = station.url;
        event.radioStationId = station.id;
    } else {
        if (form.filePath.empty())
            return Warning("Please select a file.", ScheduleFormFocus::kFile);
        event.sourcePath = form.filePath;
        // Station id 0 for a file source drops the station link when an event is switched from
        // radio to file.
        event.radioStationId = 0;
    }
    event.scheduledTime = ScheduleFormTime(form);
    event.repeatType = form.repeatType;
    event.enabled = form.enabled;
    // An unreadable duration becomes 0, which CheckScheduledEvents treats as no end timer.
    event.duration = ParseDuration(form.durationText);
    event.stopAction = form.stopAction;

    ScheduleFormOutcome out;
    if (editId != 0) {
        out.accepted = UpdateScheduledEvent(db, event);
        if (!out.accepted) {
            out.message = Translate("Failed to update scheduled event.");
            out.caption = Translate("Edit Schedule");
        }
    } else {
        // A result of zero or more counts as stored; a negative result is a failure.
        out.accepted = AddScheduledEvent(db, event) >= 0;
        if (!out.accepted) {
            out.message = Translate("Failed to add scheduled event.");
            out.caption = Translate("Add Schedule");
        }
    }
    // A failed save shows an error icon rather than a warning, and focus stays at kNone.
    out.isError = !out.accepted;
    return out;
}

}  // namespace corvellum
