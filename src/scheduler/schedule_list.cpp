/*
 * Holds an in-memory copy of the scheduled events and one selected row for the Scheduler dialog.
 * After every change it reloads from the database, so the lines and the selection follow storage.
 * Each action returns the translated text to speak, which is empty when nothing changed.
 */
#include "scheduler/schedule_list.h"

#include "i18n/translate.h"

namespace corvellum {

ScheduleListModel::ScheduleListModel(Database& db) : db_(db) {
    reload(0);
}

// The row is clamped into range: with 3 events, 5 gives 2 and -1 gives 0, and an empty list gives
// -1. This clamping is how deleting the last line moves the selection up.
void ScheduleListModel::reload(int row) {
    events_ = ListScheduledEvents(db_);
    const int count = static_cast<int>(events_.size());
    if (count == 0) {
        selected_ = -1;
    } else {
        selected_ = row < 0 ? 0 : (row >= count ? count - 1 : row);
    }
}

std::vector<std::string> ScheduleListModel::lines() const {
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (const ScheduledEvent& e : events_) out.push_back(e.label);
    return out;
}

// An out-of-range row clears the selection rather than being clamped.
void ScheduleListModel::select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(events_.size()) ? row : -1;
}

std::string ScheduleListModel::toggleSelected() {
    if (selected_ < 0) return {};
    const ScheduledEvent& event = events_[static_cast<std::size_t>(selected_)];
    const bool enable = !event.enabled;
    // When the write fails, events_ and the selection are left as they were.
    if (!SetScheduledEventEnabled(db_, event.id, enable)) return {};
    reload(selected_);
    return Translate(enable ? "Enabled" : "Disabled");
}

std::string ScheduleListModel::deleteSelected() {
    if (selected_ < 0) return {};
    if (!DeleteScheduledEvent(db_, events_[static_cast<std::size_t>(selected_)].id)) return {};
    reload(selected_);
    return Translate("Schedule removed");
}

std::optional<ScheduledEvent> ScheduleListModel::eventToEdit() const {
    if (selected_ < 0) return std::nullopt;
    return events_[static_cast<std::size_t>(selected_)];
}

std::string ScheduleListModel::noSelectionText() {
    return Translate("No schedule selected");
}

std::string ScheduleListModel::afterAdd() {
    reload(selected_);
    return Translate("Schedule added");
}

std::string ScheduleListModel::afterEdit() {
    reload(selected_);
    return Translate("Schedule updated");
}

}  // namespace corvellum
