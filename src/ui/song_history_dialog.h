// The Song History dialog: titles captured from stream metadata, newest first, to copy or clear.
#pragma once

#include <wx/window.h>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "storage/database.h"

namespace corvellum {

void ShowSongHistoryDialog(wxWindow* parent, Database& db, UiPort& ui, Announcer& announcer);

}  // namespace corvellum
