/*
 * Stores scheduled events and lists them, all of them or only those due now. One helper binds the
 * ten editable values for both INSERT and UPDATE, and one column list with ReadEvent serves both
 * list queries, so the column indices agree. An event is due while it is enabled, its
 * scheduled_time is at or before the clock's now, and last_run is earlier than scheduled_time;
 * storing a last run at or past that time, or moving the time past now, ends it. Labels are built
 * only for the full list.
 */
#include "storage/database_schedule.h"

#include <ctime>

#include "storage/database_statement.h"

namespace corvellum {
namespace {

// ReadEvent reads these columns by position, so a column added here needs a matching index there;
// the trailing space lets WHERE or ORDER BY be appended.
constexpr const char* kSelectColumns =
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, "
    "repeat_type, enabled, last_run, duration, stop_action FROM scheduled_events ";

// The ten stored values, in the order both INSERT and UPDATE bind them.
void BindEventValues(DatabaseStatement& st, const ScheduledEvent& e) {
    // Parameter 11 is left for UPDATE's id, and last_run is never bound: INSERT writes a literal 0
    // and UPDATE leaves the stored value.
    st.bindText(1, e.name);
    st.bindInt(2, e.action);
    st.bindInt(3, e.sourceType);
    st.bindText(4, e.sourcePath);
    st.bindInt(5, e.radioStationId);
    st.bindInt64(6, e.scheduledTime);
    st.bindInt(7, e.repeatType);
    st.bindInt(8, e.enabled ? 1 : 0);
    st.bindInt(9, e.duration);
    st.bindInt(10, e.stopAction);
}

ScheduledEvent ReadEvent(DatabaseStatement& st) {
    ScheduledEvent e;
    e.id = st.columnInt(0);
    e.name = st.columnText(1);
    e.action = st.columnInt(2);
    e.sourceType = st.columnInt(3);
    e.sourcePath = st.columnText(4);
    e.radioStationId = st.columnInt(5);
    e.scheduledTime = st.columnInt64(6);
    e.repeatType = st.columnInt(7);
    // Any stored value other than 0 counts as enabled.
    e.enabled = st.columnInt(8) != 0;
    e.lastRun = st.columnInt64(9);
    e.duration = st.columnInt(10);
    e.stopAction = st.columnInt(11);
    return e;
}

// For one-column updates written with the value as parameter 1 and the id as parameter 2; an
// unknown id still returns true.
bool SetColumn(Database& db, const char* sql, std::int64_t value, std::int32_t id) {
    DatabaseStatement st(db.handle(), sql);
    if (!st.ok()) return false;
    st.bindInt64(1, value);
    st.bindInt(2, id);
    return st.step() == SQLITE_DONE;
}

// Codes 0 to 2 match the action field's comment; any other value shows as "Unknown".
const char* ActionWord(std::int32_t action) {
    switch (action) {
        case 0:
            return "Play";
        case 1:
            return "Record";
        case 2:
            return "Play+Record";
        default:
            return "Unknown";
    }
}

const char* RepeatWord(std::int32_t repeat) {
    static constexpr const char* kWords[] = {"Once",     "Daily",    "Weekly",
                                             "Weekdays", "Weekends", "Monthly"};
    // The bounds check keeps the array read in range: 3 gives "Weekdays", while 6 or -1 gives
    // "Unknown".
    return repeat >= 0 && repeat < 6 ? kWords[repeat] : "Unknown";
}

}  // namespace

std::int32_t AddScheduledEvent(Database& db, const ScheduledEvent& event) {
    DatabaseStatement st(
        db.handle(),
        "INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
        "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, 0, ?, ?);");
    if (!st.ok()) return -1;
    BindEventValues(st, event);
    if (st.step() != SQLITE_DONE) return -1;
    return DatabaseLastInsertId(db.handle());
}

bool UpdateScheduledEvent(Database& db, const ScheduledEvent& event) {
    DatabaseStatement st(db.handle(),
                         "UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, "
                         "source_path = ?, radio_station_id = ?, scheduled_time = ?, repeat_type "
                         "= ?, enabled = ?, duration = ?, stop_action = ? WHERE id = ?;");
    if (!st.ok()) return false;
    BindEventValues(st, event);
    // Parameter 11 is the WHERE id; last_run is not in the SET list, so it keeps its stored value.
    st.bindInt(11, event.id);
    return st.step() == SQLITE_DONE;
}

bool DeleteScheduledEvent(Database& db, std::int32_t id) {
    DatabaseStatement st(db.handle(), "DELETE FROM scheduled_events WHERE id = ?;");
    if (!st.ok()) return false;
    st.bindInt(1, id);
    return st.step() == SQLITE_DONE;
}

bool SetScheduledEventEnabled(Database& db, std::int32_t id, bool enabled) {
    return SetColumn(db, "UPDATE scheduled_events SET enabled = ? WHERE id = ?;", enabled ? 1 : 0,
                     id);
}

bool SetScheduledEventLastRun(Database& db, std::int32_t id, std::int64_t time) {
    return SetColumn(db, "UPDATE scheduled_events SET last_run = ? WHERE id = ?;", time, id);
}

bool SetScheduledEventTime(Database& db, std::int32_t id, std::int64_t time) {
    return SetColumn(db, "UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", time, id);
}

std::vector<ScheduledEvent> ListScheduledEvents(Database& db) {
    std::vector<ScheduledEvent> list;
    // Events come earliest first, by next due time.
    const std::string sql = std::string(kSelectColumns) + "ORDER BY scheduled_time ASC;";
    DatabaseStatement st(db.handle(), sql.c_str());
    if (!st.ok()) return list;
    while (st.step() == SQLITE_ROW) {
        ScheduledEvent e = ReadEvent(st);
        e.label = ScheduledEventLabel(e);
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<ScheduledEvent> ListDueScheduledEvents(Database& db) {
    std::vector<ScheduledEvent> list;
    const std::string sql =
        std::string(kSelectColumns) +
        "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < scheduled_time ORDER BY "
        "scheduled_time ASC;";
    DatabaseStatement st(db.handle(), sql.c_str());
    if (!st.ok()) return list;
    // The clock is read once, so the whole query uses one "now".
    st.bindInt64(1, db.now());
    while (st.step() == SQLITE_ROW) list.push_back(ReadEvent(st));
    return list;
}

std::string ScheduledEventLabel(const ScheduledEvent& event) {
    std::string label = event.enabled ? "[On] " : "[Off] ";
    label += event.name;
    label += " - ";
    label += ActionWord(event.action);

    // The time is converted with POSIX localtime_r; if that fails the stamp stays empty and the
    // label reads " @ " with no time.
    const std::time_t when = static_cast<std::time_t>(event.scheduledTime);
    std::tm local{};
    char stamp[64] = "";
    if (localtime_r(&when, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
    }
    label += " @ ";
    label += stamp;

    label += " (";
    label += RepeatWord(event.repeatType);
    label += ")";
    // A duration of 0 adds nothing; 30 adds " [30 min]".
    if (event.duration > 0) label += " [" + std::to_string(event.duration) + " min]";
    return label;
}

}  // namespace corvellum
