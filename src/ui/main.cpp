// The program's entry point: the start-up sequence up to the main window, and the wx app that
// runs the one UI-thread loop. The single-instance hand-off happens before wx starts, so a
// process that hands its files over never opens a display connection.
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/log.h"
#include "i18n/translate.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "platform/speech_dispatcher_kit.h"
#include "platform/speech_log.h"
#include "playlist/file_associations.h"
#include "settings/atomic_file.h"
#include "settings/hotkey_store.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "shell/command_line.h"
#include "ui/app_services.h"
#include "ui/main_window.h"
#include "ui/message_box_names.h"
#include "ui/translate_ui.h"
#include "youtube/youtube_cache.h"
#include "youtube/youtube_player.h"
#include "youtube/ytdlp.h"

namespace corvellum {

namespace {

AppServices* g_services = nullptr;

// Ends every modal dialog so its nested loop unwinds: wx's own dialogs and the native GTK
// message boxes, which run gtk_dialog_run.
void EndModalDialogs() {
    for (wxWindow* window : wxTopLevelWindows) {
        // wxDynamicCast static-casts before it checks, which is undefined for a frame.
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (GTK_IS_DIALOG(window) && gtk_window_get_modal(window)) {
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
        }
    }
    g_list_free(toplevels);
}

// The window closes from the main loop only, so code waiting on a dialog finds the player as it
// left it; a dialog that does not end within the tries is left behind and the close goes on.
void CloseForSignal(int triesLeft) {
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (triesLeft > 0 && active && active != wxTheApp->GetMainLoop()) {
        EndModalDialogs();
        wxTheApp->CallAfter([triesLeft] { CloseForSignal(triesLeft - 1); });
        return;
    }
    if (wxWindow* top = wxTheApp->GetTopWindow()) {
        top->Close(true);
    } else {
        wxTheApp->ExitMainLoop();
    }
    // The window is deleted at idle time, and with no input coming no idle pass would follow.
    wxWakeUpIdle();
}

// Runs from the event loop (wx writes to its wake-up pipe in the real handler), so the whole
// close sequence can run: a logout or `kill` saves the settings and finishes a recording.
void OnTerminationSignal(int signal) {
    LogWrite("EXIT", "Signal " + std::to_string(signal) + " received");
    EndModalDialogs();
    CloseForSignal(200);
}

class CorvellumApp final : public wxApp {
  public:
    // The command line is ours (paths and --speech-log), so wx's own parser is not run.
    bool OnInit() override {
        // wx diagnostics go to the log's neighbour, stderr, never into a box the user must close.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        SetAppName("Corvellum");
        NameMessageBoxesByTitle();
        AppServices& services = *g_services;
        auto* window = new MainWindow(services);
        if (!window->created()) {
            window->Destroy();
            wxMessageBox(wxString::FromUTF8(Translate("Failed to create window.")), "Corvellum",
                         wxOK | wxICON_ERROR);
            services.exitCode = 1;
            return false;
        }
        TranslateMenu(window->GetMenuBar());
        window->Show();
        window->focusKeyTarget();
        window->restoreRememberedPlaylist();
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(signal, OnTerminationSignal);
        return true;
    }
};

}  // namespace

int RunPlayer(int argc, char** argv) {
    LogStart();
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    // Read before the settings proper: whether a second player may start beside the first.
    const bool allowMultiple =
        ReadIniInt(SettingsPath(), "Playback", "AllowMultipleInstances", 0) != 0;

    AppServices services;
    const std::filesystem::path runtime = RuntimeFolder();
    if (!runtime.empty()) {
        InstanceStart start = SettleSingleInstance(commandLine.paths, allowMultiple, runtime);
        if (start.role == InstanceRole::HandedOff) {
            LogWrite("INIT", "Command line handed to the running player");
            LogStop();
            return 0;
        }
        services.instanceServer = std::move(start.server);
    }

    BuildStringTable();
    // A save killed before its rename left its temporary file; nothing else removes it.
    RemoveStaleTemporaryFiles(SettingsPath());
    services.settings = LoadSettings();
    // The stored path is only a record of the last run; where yt-dlp is now is looked up.
    LocateYtdlpAtStart();
    services.settings.youTube.ytdlpPath = YtdlpPath();
    // The cache is bounded here, before anything plays from it.
    TrimYouTubeCacheAtStart(YouTubeCacheFolder(), services.settings.youTube);
    if (services.settings.playback.registerFileTypes) RegisterAllFileTypes();
    services.hotkeys = LoadHotkeys(SettingsPath());
    services.startPaths = commandLine.paths;

    services.speechServer = std::make_unique<SpeechDispatcherKit>();
    // Until the window takes over with the settings it keeps, the loaded setting decides.
    services.speechRoute = std::make_unique<SpeechRoute>(
        *services.speechServer, [output = services.settings.speech.output] { return output; });
    const std::string speechLog = SpeechLogPath(commandLine);
    if (!speechLog.empty()) {
        services.speechLog = std::make_unique<LoggingSpeechKit>(*services.speechRoute, speechLog);
    }
    services.speechHistory = std::make_unique<HistorySpeechKit>(services.speech(), services.clock);
    services.announcer =
        std::make_unique<AnnouncementQueue>(*services.speechHistory, services.dispatcher);

    // libmpv draws into an X11 window and the global hotkeys are X11 grabs: under Wayland with
    // XWayland at hand, GTK runs on X11.
    if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY") && !std::getenv("GDK_BACKEND")) {
        setenv("GDK_BACKEND", "x11", 1);
    }
    g_services = &services;
    wxApp::SetInstance(new CorvellumApp);
    wxEntry(argc, argv);
    g_services = nullptr;
    services.dispatcher.close();
    LogStop();
    return services.exitCode;
}

}  // namespace corvellum

int main(int argc, char** argv) {
    return corvellum::RunPlayer(argc, argv);
}
