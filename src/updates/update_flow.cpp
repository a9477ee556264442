/*
 * Drives the update check and, for a portable copy, the download and install, passing from UI
 * calls to background tasks and back. startupCheck and checkNow lead to start, whose worker waits
 * out the delay and checks. onChecked reports the outcome and may call download, which runs
 * PrepareAppUpdate on a worker and passes progress through a mailbox to the view. onDownloaded
 * starts the installer and closes the program. Every result carries its generation and the alive_
 * token, so results from a superseded run or a destroyed flow are dropped.
 */
#include "updates/update_flow.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "i18n/translate.h"

namespace corvellum {

namespace {

// Copied into a std::string because Translate takes a C string.
const std::string& T(std::string_view key) {
    return Translate(std::string(key).c_str());
}

}  // namespace

// Example: 512 of 1024 gives 51200 / 1024 = 50. When received reaches or passes total, the result
// is 100.
int DownloadPercent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return 0;
    if (received >= total) return 100;
    // Sizes this large would overflow the product; a hundredth of the total is exact enough.
    if (total > UINT64_MAX / 100) return static_cast<int>(received / (total / 100));
    return static_cast<int>(received * 100 / total);
}

std::string DownloadStatusText(std::uint64_t received, std::uint64_t total) {
    // A translated format must keep two %f and one %d in this order. Text longer than 255 bytes is
    // cut off.
    const std::string& format = T("Downloading: %.1f MB / %.1f MB (%d%%)");
    char text[256];
    // One MB here is 1048576 bytes, so 1572864 bytes received shows as 1.5.
    std::snprintf(text, sizeof text, format.c_str(), static_cast<double>(received) / 1048576.0,
                  static_cast<double>(total) / 1048576.0, DownloadPercent(received, total));
    return text;
}

std::string UpdateAvailableText(const UpdateFlowConfig& config, const AppUpdateCheck& check) {
    std::string text = T("A new version of Corvellum is available!") + "\n\n" +
                       T("Current version: ") + config.buildVersion + " (" + config.buildCommit +
                       ")\n" + T("Latest version: ") + check.version;
    // Only the first 7 characters of the commit are shown.
    if (!check.commit.empty()) text += " (" + check.commit.substr(0, 7) + ")";
    text += "\n\n" + (config.portable ? T("Do you want to download and install the update?")
                                      : T(kUpdateInstallHintText));
    return text;
}

UpdateFlow::UpdateFlow(BackgroundTasks& tasks, UiPort& ui, Announcer& announcer,
                       UpdateFlowConfig config, DownloadProgressView* view, Dispatcher* dispatcher)
    : tasks_(tasks),
      ui_(ui),
      announcer_(announcer),
      config_(std::move(config)),
      view_(view),
      dispatcher_(dispatcher) {}

// The shared alive_ token dies with the flow, so posted results see it as expired.
UpdateFlow::~UpdateFlow() {
    cancelDownload();
}

void UpdateFlow::cancelDownload() {
    if (downloadCancel_) downloadCancel_->store(true);
}

void UpdateFlow::closeView() {
    if (viewOpen_ && view_) view_->close();
    viewOpen_ = false;
}

void UpdateFlow::startupCheck(bool enabled) {
    if (!enabled || busy_ || config_.packaged) return;
    // Silent means only an available update is reported.
    silent_ = true;
    start(config_.startDelay);
}

void UpdateFlow::checkNow() {
    if (config_.packaged) {
        const std::string& text = T(kPackagedUpdatesText);
        announcer_.announce(text, true);
        ui_.showMessage(text, T("Check for Updates"), MessageIcon::kInformation);
        return;
    }
    // Cleared before the busy test, so a running silent check reports fully when it finishes.
    silent_ = false;
    if (busy_) return;
    start(std::chrono::milliseconds(0));
}

void UpdateFlow::start(std::chrono::milliseconds delay) {
    busy_ = true;
    const std::uint64_t generation = ++generation_;
    // The worker gets a copy of the config and touches this only inside the posted result.
    const UpdateFlowConfig config = config_;
    std::weak_ptr<bool> alive = alive_;
    const bool started =
        tasks_.run([this, alive, config, delay, generation](const CancelFlag& cancel) {
            // Waits in small steps so that closing the program does not wait for the delay.
            const auto until = std::chrono::steady_clock::now() + delay;
            // A null cancel flag is allowed, and then the wait runs the full delay.
            while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (cancel && cancel->load()) return BackgroundTasks::Result{};
            AppUpdateCheck check =
                CheckForAppUpdate(config.apiBase, config.repository, config.buildVersion,
                                  config.buildCommit, config.machine, cancel.get());
            return BackgroundTasks::Result{[this, alive, check = std::move(check), generation] {
                                               if (!alive.expired()) onChecked(check, generation);
                                           },
                                           {}};
        });
    // Nothing will call onChecked, so busy_ is released here.
    if (!started) busy_ = false;
}

void UpdateFlow::tellError(const std::string& text, const std::string& caption) {
    announcer_.announce(text, true);
    ui_.showMessage(text, caption, MessageIcon::kError);
}

void UpdateFlow::onChecked(const AppUpdateCheck& check, std::uint64_t generation) {
    // A result from an older run is dropped without touching busy_, which belongs to the newer
    // run.
    if (generation != generation_) return;
    busy_ = false;
    if (!check.errorMessage.empty()) {
        if (!silent_) tellError(T(check.errorMessage), T("Check for Updates"));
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
    // An installed copy only tells about the release. Only a portable copy asks and downloads.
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
    // One flag serves the view's Cancel, cancelDownload and the program's close. The worker holds
    // it too, so it outlives the flow.
    auto userCancel = std::make_shared<std::atomic<bool>>(false);
    downloadCancel_ = userCancel;
    // Without a view, or when open fails, viewOpen_ stays false and the download runs without a
    // dialog.
    viewOpen_ = view_ && view_->open([userCancel] { userCancel->store(true); });
    if (viewOpen_) view_->show(0, T("Preparing download..."));

    auto mailbox = std::make_shared<ProgressMailbox>();
    std::weak_ptr<bool> alive = alive_;
    // Shows the newest numbers; runs on the UI thread.
    auto report = [this, alive, mailbox, generation] {
        // Cleared first, so a progress call after this point posts a new report instead of being
        // lost.
        mailbox->queued.store(false);
        if (alive.expired() || generation != generation_ || !viewOpen_) return;
        const std::uint64_t received = mailbox->received.load();
        const std::uint64_t total = mailbox->total.load();
        view_->show(DownloadPercent(received, total), DownloadStatusText(received, total));
    };
    Dispatcher* dispatcher = dispatcher_;
    std::function<void(std::uint64_t, std::uint64_t)> progress =
        [mailbox, dispatcher, report, userCancel](std::uint64_t received, std::uint64_t total) {
            if (userCancel->load()) return;
            mailbox->received.store(received);
            mailbox->total.store(total);
            // Without a dispatcher the task runs on the UI thread itself.
            if (!dispatcher) {
                report();
            } else if (!mailbox->queued.exchange(true)) {
                dispatcher->post(report);
            }
        };
    const UpdateFlowConfig config = config_;
    const bool started = tasks_.run([this, alive, check, config, generation, userCancel,
                                     progress](const CancelFlag& cancel) {
        // Closing the program stops the transfer as Cancel does.
        auto watched = [cancel, userCancel, progress](std::uint64_t received, std::uint64_t total) {
            // The task's cancel flag is copied into userCancel at each progress call. This is the
            // only place it is looked at.
            if (cancel && cancel->load()) userCancel->store(true);
            progress(received, total);
        };
        auto result = std::make_shared<PreparedUpdate>(
            PrepareAppUpdate(check, config.tempParent, config.programFolder, config.programName,
                             config.trust, userCancel.get(), watched, config.stagingLimits));
        return BackgroundTasks::Result{
            [this, alive, result, generation] {
                // A result for an old generation or a destroyed flow is never installed, and its
                // staged folder is removed.
                if (!alive.expired() && generation == generation_) {
                    onDownloaded(*result);
                } else if (result->ok) {
                    std::error_code ignored;
                    std::filesystem::remove_all(result->stagingFolder, ignored);
                }
            },
            // Not delivered (the program closes): the staged release is not used, so it goes.
            [result] {
                std::error_code ignored;
                if (result->ok) std::filesystem::remove_all(result->stagingFolder, ignored);
            }};
    });
    // Nothing will report back, so busy_ and the dialog are reset here.
    if (!started) {
        busy_ = false;
        closeView();
    }
}

void UpdateFlow::onDownloaded(const PreparedUpdate& update) {
    busy_ = false;
    closeView();
    // The user's flag may have been set after the worker finished, so it is checked as well as the
    // result's own flag.
    const bool cancelled = update.cancelled || (downloadCancel_ && downloadCancel_->load());
    downloadCancel_.reset();
    std::error_code ignored;
    if (cancelled) {
        // Even a download that ended just as Cancel was pressed is not installed.
        if (update.ok) std::filesystem::remove_all(update.stagingFolder, ignored);
        announcer_.announce(T(kDownloadCancelledText), true);
        return;
    }
    if (!update.ok) {
        tellError(T(update.error), T("Error"));
        return;
    }
    // Only a staged, checked release closes the program.
    announcer_.announce(T(kInstallingText), true);
    // A missing installer, or one that fails, removes the staged release. The program closes only
    // after the installer has started.
    if (!config_.startInstaller || !config_.startInstaller(update.stagingFolder)) {
        std::filesystem::remove_all(update.stagingFolder, ignored);
        tellError(T("Failed to launch update script."), T("Update Error"));
        return;
    }
    if (config_.closeProgram) config_.closeProgram();
}

}  // namespace corvellum
