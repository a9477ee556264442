// The Open dialog's request: several files, with the player's type filters.
#pragma once

#include "common/ui_port.h"

namespace corvellum {

// Filters "All Supported" (preselected), "Audio Files", "Video Files", "Playlists" and
// "All Files (*.*)", fixed English text; multiple selection.
FilePickRequest OpenFilesRequest();

}  // namespace corvellum
