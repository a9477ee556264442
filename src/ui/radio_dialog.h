// The Internet Radio dialog (favorites and directory search), the Add/Edit Station dialog and
// "Add Stream to Favorites".
#pragma once

#include <wx/window.h>

#include <functional>
#include <optional>
#include <string>

#include "common/announcer.h"
#include "common/dispatcher.h"
#include "common/ui_port.h"
#include "radio/radio_types.h"
#include "storage/database.h"

namespace corvellum {

struct RadioServices {
    Database& db;
    UiPort& ui;
    Announcer& announcer;
    Dispatcher& dispatcher;
    RadioHosts hosts;
    // The play queue's current entry, if any.
    std::function<std::optional<std::string>()> currentItem;
    // Replaces the play queue with the url and plays it; the station's name is said once it
    // plays.
    std::function<void(const std::string& url, const std::string& name)> play;
};

// Command 107: modal over parent.
void ShowRadioDialog(wxWindow* parent, const RadioServices& services);

// Command 113: stores the playing stream after the Add Radio Station dialog.
void AddPlayingStreamToFavorites(wxWindow* parent, const RadioServices& services);

}  // namespace corvellum
