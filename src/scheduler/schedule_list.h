// The Scheduler dialog's list of events: lines, selection, and what Enter, Delete, Add and Edit
// do to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/database_schedule.h"

namespace corvellum {

class ScheduleListModel {
  public:
    // Loads the events and selects the first line when there is one.
    explicit ScheduleListModel(Database& db);

    const std::vector<ScheduledEvent>& events() const { return events_; }
    std::vector<std::string> lines() const;
    int selected() const { return selected_; }
    void select(int row);

    // Enter or a double-click: flips the selected event's enabled flag, reloads and keeps the
    // line. The translated "Enabled" or "Disabled" to speak; empty when nothing changed.
    std::string toggleSelected();
    // Delete: removes the selected event, reloads and keeps the index (or the last line).
    // "Schedule removed", or empty when nothing was removed.
    std::string deleteSelected();

    // The event Edit opens the form on; nothing (with noSelectionText() to speak) without one.
    std::optional<ScheduledEvent> eventToEdit() const;
    static std::string noSelectionText();

    // After the form returned OK: reload and give the text to speak.
    std::string afterAdd();
    std::string afterEdit();

  private:
    void reload(int row);

    Database& db_;
    std::vector<ScheduledEvent> events_;
    int selected_ = -1;
};

}  // namespace corvellum
