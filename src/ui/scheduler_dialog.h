// The Scheduler dialog: the scheduled events, toggled with Enter, removed with Delete, added
// and edited through the form.
#pragma once

#include <wx/window.h>

#include <string>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "storage/database.h"

namespace corvellum {

// currentEntry: the playlist's current entry, proposed as the file of a new event.
void ShowSchedulerDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer,
                         const std::string& currentEntry);

}  // namespace corvellum
