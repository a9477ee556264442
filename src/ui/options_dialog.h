// The Options dialog (File menu, Ctrl+comma) and the layout audit of its texts (Help menu).
#pragma once

#include <wx/window.h>

#include <string>

#include "options/hotkey_table.h"
#include "options/options_host.h"
#include "settings/settings.h"

namespace corvellum {

struct OptionsServices {
    Settings& settings;
    HotkeyTable& hotkeys;
    HotkeyRegistrar& registrar;
    OptionsHost& host;
    // Where the YouTube page tells the user to get an API key.
    std::string apiKeyConsoleUrl = "https://console.cloud.google.com/apis/credentials";
};

// Modal over parent. True when closed with OK (settings applied and saved); what the at-once
// buttons did stays either way.
bool ShowOptionsDialog(wxWindow* parent, OptionsServices& services);

// Measures every label, check box and button of the Options dialog in the current language and
// reports those narrower than their text; the report is also saved as "layout_audit.txt".
void AuditDialogLayout(wxWindow* parent, OptionsServices& services);

}  // namespace corvellum
