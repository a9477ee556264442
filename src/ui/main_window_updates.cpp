// The update checks of the window: the program's own (at start when enabled, and Help > Check
// for Updates) and the yt-dlp refresh a few seconds after start (unless turned off).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "common/paths.h"
#include "common/xdg.h"
#include "i18n/translate.h"
#include "settings/network_hosts.h"
#include "shell/command_ids.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/update_progress_dialog.h"
#include "updates/build_info.h"
#include "updates/package_copy.h"
#include "updates/self_update.h"
#include "updates/update_flow.h"
#include "updates/updater.h"

namespace corvellum {

namespace {

// Left by the update script; read at the next start.
std::filesystem::path UpdateStatusFile() {
    // Kept under the XDG state home, beside other per-user state rather than in the program
    // folder.
    return XdgStateHome() / "Corvellum" / "update-status";
}

}  // namespace

void MainWindow::announceUpdateOutcome() {
    // The status file is read whatever ConfirmUpdatedStart returns. A confirmed start still
    // reports kInstalled over whatever the file held.
    const bool updated = ConfirmUpdatedStart();
    const UpdateStatus left = TakeUpdateStatus(UpdateStatusFile());
    const UpdateStatus status = updated ? UpdateStatus::kInstalled : left;
    const std::string_view text = UpdateStatusText(status);
    // Statuses with no text are not announced or logged.
    if (text.empty()) return;
    // The log keeps the untranslated text; only the announcement is translated.
    LogWrite("UPDATE", std::string(text));
    app_.announcer->announce(Translate(std::string(text).c_str()), true);
}

void MainWindow::startUpdates() {
    updateTasks_ = std::make_unique<BackgroundTasks>(&app_.dispatcher);
    UpdateFlowConfig config;
    config.apiBase = ServiceBaseUrl(ctx_.settings.network, WebService::GitHubApi);
    config.repository = UpdateRepository(ctx_.settings.network);
    config.buildVersion = BuildVersion();
    config.buildCommit = BuildCommit();
    config.machine = MachineName();
    const std::filesystem::path programFolder = ProgramFolder();
    config.portable = !IsInstalledCopy(programFolder);
    config.packaged = IsPackagedCopy(programFolder);
    std::error_code ec;
    config.tempParent = std::filesystem::temp_directory_path(ec);
    // When no temporary directory can be found, the error falls back to /tmp.
    if (ec) config.tempParent = "/tmp";
    // On failure ec is set and the path is empty. programName then stays empty, and startInstaller
    // refuses to start.
    std::filesystem::path programName = std::filesystem::read_symlink("/proc/self/exe", ec);
    config.programFolder = programFolder;
    config.programName = programName.filename().string();
    config.trust = ReleaseTrustFrom(BuildSigningKeys(), ctx_.settings.network.updateSigningKeys);
    if (!config.trust.required) {
        LogWrite("UPDATE", "no release signing key is set: releases are checked by checksum only");
    }
    config.startInstaller = [programFolder,
                             name = config.programName](const std::filesystem::path& staging) {
        return !name.empty() &&
               StartSelfUpdate(staging, programFolder, name, UpdateStatusFile(), ::getpid());
    };
    // The close stops speech: "Installing the update..." is given time to be heard first.
    config.closeProgram = [this] {
        // The wait runs as a background task that checks cancel every 50 ms for up to 3 seconds.
        // The result's action then closes the window. If the task cannot start, the window closes
        // at once.
        const bool started = updateTasks_->run([this](const CancelFlag& cancel) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < until && !cancel->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return BackgroundTasks::Result{[this] { Close(true); }, {}};
        });
        if (!started) Close(true);
    };
    updateProgress_ = std::make_unique<WxUpdateProgress>(this, *app_.announcer);
    updateFlow_ = std::make_unique<UpdateFlow>(*updateTasks_, uiPort_, *app_.announcer, config,
                                               updateProgress_.get(), &app_.dispatcher);
    updateFlow_->startupCheck(ctx_.settings.playback.checkForUpdates);

    // The yt-dlp refresh has its own setting and runs even when the program's update check is off.
    if (!ctx_.settings.youTube.autoUpdateYtdlp) {
        LogWrite("UPDATE", "the yt-dlp update at start is turned off");
        return;
    }
    YtdlpUpdateRequest request;
    request.apiBase = config.apiBase;
    request.dataFolder = XdgDataHome() / "Corvellum";
    request.machine = config.machine;
    const char* path = std::getenv("PATH");
    // With PATH unset, an empty string is searched.
    request.pythonAvailable = HasPython3(path ? path : "");
    // request is captured by value. The lambda is mutable so the cancel pointer can be set on its
    // own copy.
    updateTasks_->run([request](const CancelFlag& cancel) mutable {
        // Silent, a few seconds after start.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && !cancel->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A cancel during the 5-second wait skips the update entirely.
        if (cancel->load()) return BackgroundTasks::Result{};
        request.cancel = cancel.get();
        const YtdlpUpdateResult result = UpdateYtdlp(request);
        if (result.outcome == YtdlpUpdateOutcome::Failed) {
            LogWrite("UPDATE", "yt-dlp not updated: " + result.error);
        }
        return BackgroundTasks::Result{};
    });
}

bool MainWindow::runUpdateCommand(int id) {
    if (id == cmd::kAbout) {
        ShowAboutDialog(this);
        return true;
    }
    // Check for Updates falls through as unhandled until startUpdates has made the flow.
    if (id != cmd::kCheckForUpdates || !updateFlow_) return false;
    updateFlow_->checkNow();
    return true;
}

void MainWindow::stopUpdates() {
    // The download's files go before its worker is asked to end.
    if (updateFlow_) updateFlow_->cancelDownload();
    // Shutting the tasks down also cancels the yt-dlp wait and the close delay.
    if (updateTasks_) updateTasks_->shutDown();
}

}  // namespace corvellum
