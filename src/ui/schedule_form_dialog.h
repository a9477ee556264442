// The add/edit form of a scheduled event.
#pragma once

#include <wx/window.h>

#include <optional>
#include <string>

#include "common/ui_port.h"
#include "storage/database.h"
#include "storage/database_schedule.h"

namespace corvellum {

// Add mode without an event, edit mode with one. currentEntry is the playlist's current entry
// (the add form's file). True when the event was stored (OK).
bool ShowScheduleFormDialog(wxWindow* parent, Database& db, UiPort& ui,
                            const std::string& currentEntry,
                            const std::optional<ScheduledEvent>& event);

}  // namespace corvellum
