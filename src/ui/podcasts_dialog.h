// The Podcasts dialog: subscriptions and their episodes, playing, downloading, iTunes search,
// adding a feed by URL and OPML import and export. Every fetch runs on a worker; the window
// keeps answering and a result that comes back for an older request or a closed dialog is
// dropped.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/announcer.h"
#include "common/dispatcher.h"
#include "playback/player_context.h"
#include "settings/settings.h"
#include "storage/database.h"

namespace corvellum {

struct PodcastsServices {
    Database& db;
    const Settings& settings;
    Announcer& announcer;
    Dispatcher& dispatcher;
    // Replaces the play queue with the URLs and plays the first.
    std::function<void(std::vector<std::string> urls)> play;
};

void ShowPodcastsDialog(wxWindow* parent, PodcastsServices services);

// An entry of the playlist opened: when the dialog queued it with a chapter document, that
// document is fetched on a worker and becomes the chapter list while the entry still plays.
void LoadQueuedEpisodeChapters(PlayerContext& ctx);

// True for an episode URL of a feed loaded (or previewed) in this run.
bool IsPodcastEpisode(std::string_view entry);

// At program exit, before the dispatcher closes: ends the podcast fetches.
void ShutdownPodcastTasks();

}  // namespace corvellum
