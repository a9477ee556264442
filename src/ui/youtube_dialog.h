// The YouTube dialog (Ctrl+Y): a search field that also takes a pasted address, the results,
// Load More and Download. Modeless, so playback and the main window stay usable; opening it
// again brings the open one to the front. Searches and downloads run on workers.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>

#include "common/announcer.h"
#include "common/dispatcher.h"
#include "settings/settings.h"

namespace corvellum {

struct YouTubeDialogHooks {
    const Settings& settings;
    Announcer& announcer;
    Dispatcher& dispatcher;
    // Replaces the play queue with the watch URL and plays it; the title is the result's.
    std::function<void(const std::string& url, const std::string& title)> play;
};

void ShowYouTubeDialog(wxWindow* parent, const YouTubeDialogHooks& hooks);

// At program exit, before the dispatcher closes: ends the searches and downloads.
void ShutdownYouTubeDialogTasks();

}  // namespace corvellum
