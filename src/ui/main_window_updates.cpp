// The update checks of the window: the program's own (at start when enabled, and Help > Check
// for Updates) and the yt-dlp refresh a few seconds after every start.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "common/paths.h"
#include "common/xdg.h"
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
    if (ec) config.tempParent = "/tmp";
    std::filesystem::path programName = std::filesystem::read_symlink("/proc/self/exe", ec);
    config.startInstaller = [programFolder, name = programName.filename().string()](
                                const std::filesystem::path& archive) {
        return !name.empty() && StartSelfUpdate(archive, programFolder, name, ::getpid());
    };
    config.closeProgram = [this] { Close(true); };
    updateProgress_ = std::make_unique<WxUpdateProgress>(this, *app_.announcer);
    updateFlow_ = std::make_unique<UpdateFlow>(*updateTasks_, uiPort_, *app_.announcer, config,
                                               updateProgress_.get(), &app_.dispatcher);
    updateFlow_->startupCheck(ctx_.settings.playback.checkForUpdates);

    YtdlpUpdateRequest request;
    request.apiBase = config.apiBase;
    request.dataFolder = XdgDataHome() / "Corvellum";
    request.machine = config.machine;
    const char* path = std::getenv("PATH");
    request.pythonAvailable = HasPython3(path ? path : "");
    updateTasks_->run([request](const CancelFlag& cancel) mutable {
        // Silent and unconditional, a few seconds after start.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && !cancel->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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
    if (id != cmd::kCheckForUpdates || !updateFlow_) return false;
    updateFlow_->checkNow();
    return true;
}

void MainWindow::stopUpdates() {
    // The download's files go before its worker is asked to end.
    if (updateFlow_) updateFlow_->cancelDownload();
    if (updateTasks_) updateTasks_->shutDown();
}

}  // namespace corvellum
