// What start-up prepares before the main window exists and hands to it: speech, the
// dispatcher, the single-instance server, the settings and the command line's playlist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/speech_kit.h"
#include "platform/instance_server.h"
#include "settings/hotkey_store.h"
#include "settings/settings.h"
#include "shell/announcement_queue.h"
#include "shell/message_history.h"
#include "shell/speech_route.h"
#include "ui/wx_dispatcher.h"

namespace corvellum {

struct AppServices {
    WxDispatcher dispatcher;
    std::unique_ptr<SpeechKit> speechServer;  // speech-dispatcher
    // Our own speech, the screen reader's notifications, or the one of them that is heard.
    std::unique_ptr<SpeechRoute> speechRoute;
    std::unique_ptr<SpeechKit> speechLog;  // wraps speechRoute when a speech log is asked
    SteadyClock clock;
    // Between the announcer and the speech output: keeps what was said for the history keys.
    std::unique_ptr<HistorySpeechKit> speechHistory;
    std::unique_ptr<AnnouncementQueue> announcer;
    std::unique_ptr<InstanceServer> instanceServer;  // null when not the single instance
    Settings settings;
    StoredHotkeys hotkeys;
    // The command line's paths; the window reads what they stand for on its scan worker.
    std::vector<std::string> startPaths;
    int exitCode = 0;

    SpeechKit& speech() { return speechLog ? *speechLog : *speechRoute; }
};

}  // namespace corvellum
