// The Message History dialog: what the player said, newest first, to read again with the arrow
// keys and copy.
#pragma once

#include <wx/window.h>

#include "common/ui_port.h"
#include "shell/message_history.h"

namespace corvellum {

void ShowMessageHistoryDialog(wxWindow* parent, const MessageHistory& history, UiPort& ui);

}  // namespace corvellum
