#include "updates/update_flow.h"

#include <memory>
#include <system_error>
#include <thread>

#include "i18n/translate.h"

namespace corvellum {

namespace {

const std::string& T(std::string_view key) {
    return Translate(std::string(key).c_str());
}

}  // namespace

std::string UpdateAvailableText(const UpdateFlowConfig& config, const AppUpdateCheck& check) {
    std::string text = T("A new version of Corvellum is available!") + "\n\n" +
                       T("Current version: ") + config.buildVersion + " (" + config.buildCommit +
                       ")\n" + T("Latest version: ") + check.version;
    if (!check.commit.empty()) text += " (" + check.commit.substr(0, 7) + ")";
    text += "\n\n" + (config.portable ? T("Do you want to download and install the update?")
                                      : T(kUpdateInstallHintText));
    return text;
}

UpdateFlow::UpdateFlow(BackgroundTasks& tasks, UiPort& ui, Announcer& announcer,
                       UpdateFlowConfig config)
    : tasks_(tasks), ui_(ui), announcer_(announcer), config_(std::move(config)) {}

void UpdateFlow::startupCheck(bool enabled) {
    if (!enabled || busy_) return;
    silent_ = true;
    start(config_.startDelay);
}

void UpdateFlow::checkNow() {
    silent_ = false;
    if (busy_) return;
    start(std::chrono::milliseconds(0));
}

void UpdateFlow::start(std::chrono::milliseconds delay) {
    busy_ = true;
    const std::uint64_t generation = ++generation_;
    const UpdateFlowConfig config = config_;
    const bool started = tasks_.run([this, config, delay, generation](const CancelFlag& cancel) {
        // Waits in small steps so that closing the program does not wait for the delay.
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (cancel && cancel->load()) return BackgroundTasks::Result{};
        AppUpdateCheck check =
            CheckForAppUpdate(config.apiBase, config.repository, config.buildVersion,
                              config.buildCommit, config.machine, cancel.get());
        return BackgroundTasks::Result{
            [this, check = std::move(check), generation] { onChecked(check, generation); }, {}};
    });
    if (!started) busy_ = false;
}

void UpdateFlow::onChecked(const AppUpdateCheck& check, std::uint64_t generation) {
    if (generation != generation_) return;
    busy_ = false;
    if (!check.errorMessage.empty()) {
        if (!silent_) {
            ui_.showMessage(T(check.errorMessage), T("Check for Updates"), MessageIcon::kError);
        }
        return;
    }
    if (!check.updateAvailable) {
        if (!silent_) {
            const std::string& text =
                T("No updates available. You are running the latest version.");
            announcer_.announce(text, true);
            ui_.showMessage(text, T("Check for Updates"), MessageIcon::kInformation);
        }
        return;
    }
    announcer_.announce(T("Update available. ") + check.version, true);
    if (!config_.portable) {
        ui_.showMessage(UpdateAvailableText(config_, check), T("Update Available"),
                        MessageIcon::kInformation);
        return;
    }
    const MessageAnswer answer =
        ui_.showMessage(UpdateAvailableText(config_, check), T("Update Available"),
                        MessageIcon::kQuestion, MessageButtons::kYesNo);
    if (answer == MessageAnswer::kYes) download(check);
}

void UpdateFlow::download(const AppUpdateCheck& check) {
    busy_ = true;
    announcer_.announce(T("Starting download..."), true);
    const std::uint64_t generation = ++generation_;
    const std::filesystem::path tempParent = config_.tempParent;
    const bool started =
        tasks_.run([this, check, tempParent, generation](const CancelFlag& cancel) {
            auto result = std::make_shared<VerifiedDownload>(
                DownloadAppUpdate(check, tempParent, cancel.get()));
            return BackgroundTasks::Result{
                [this, result, generation] {
                    if (generation == generation_) onDownloaded(*result);
                },
                // Not delivered (the program closes): the verified file is not used, so it goes.
                [result] {
                    std::error_code ignored;
                    if (result->ok)
                        std::filesystem::remove_all(result->file.parent_path(), ignored);
                }};
        });
    if (!started) busy_ = false;
}

void UpdateFlow::onDownloaded(const VerifiedDownload& download) {
    busy_ = false;
    if (!download.ok) {
        if (!download.cancelled)
            ui_.showMessage(T(download.error), T("Error"), MessageIcon::kError);
        return;
    }
    if (!config_.startInstaller || !config_.startInstaller(download.file)) {
        std::error_code ignored;
        std::filesystem::remove_all(download.file.parent_path(), ignored);
        ui_.showMessage(T("Failed to launch update script."), T("Update Error"),
                        MessageIcon::kError);
        return;
    }
    if (config_.closeProgram) config_.closeProgram();
}

}  // namespace corvellum
