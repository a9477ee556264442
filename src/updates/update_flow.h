// The program's update check as the user meets it: silently a few seconds after start (when
// CheckForUpdates is on) and on demand from the Help menu, with the answer spoken and shown.
// The check runs on a worker; its result is applied on the window's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/announcer.h"
#include "common/background_tasks.h"
#include "common/dispatcher.h"
#include "common/ui_port.h"
#include "updates/updater.h"

namespace corvellum {

struct UpdateFlowConfig {
    std::string apiBase;  // ServiceBaseUrl(network, WebService::GitHubApi)
    std::string repository = "Quillhaven/Corvellum";
    std::string buildVersion;
    std::string buildCommit;
    std::string machine;
    std::chrono::milliseconds startDelay{3000};
    // A portable copy offers to install; an installed one only tells where to get the release.
    bool portable = false;
    // A system package's copy: the package manager brings its updates, so the flow neither
    // checks at start nor asks GitHub from the menu; the menu says where updates come from.
    bool packaged = false;
    std::filesystem::path tempParent;  // where the private download folder is made
    // Where the release is staged and what it must carry.
    std::filesystem::path programFolder;
    std::string programName;
    ReleaseTrust trust;
    StagingLimits stagingLimits;
    // Starts the replacement of the program by the staged release (StartSelfUpdate).
    std::function<bool(const std::filesystem::path& stagingFolder)> startInstaller;
    // Ends the program normally once the replacement waits for it.
    std::function<void()> closeProgram;
};

// The progress dialog of the program's download, as the flow drives it; on the UI thread only.
class DownloadProgressView {
  public:
    virtual ~DownloadProgressView() = default;
    // Shows the dialog; `cancel` is to run on the UI thread when the user asks to stop (the
    // dialog stays until close()). False when it cannot be shown.
    virtual bool open(std::function<void()> cancel) = 0;
    // The gauge's percentage (0..100) and the status line, translated.
    virtual void show(int percent, const std::string& status) = 0;
    virtual void close() = 0;
};

// received x 100 / total, 0 without a total, at most 100.
int DownloadPercent(std::uint64_t received, std::uint64_t total);
// "Downloading: 1.5 MB / 3.0 MB (50%)", translated.
std::string DownloadStatusText(std::uint64_t received, std::uint64_t total);

inline constexpr std::string_view kDownloadCancelledText = "Download cancelled. Nothing was kept.";
inline constexpr std::string_view kInstallingText =
    "Installing the update. Corvellum will restart.";
inline constexpr std::string_view kPackagedUpdatesText =
    "This copy of Corvellum was installed from a package. Updates come from your system's "
    "package manager.";

// The message shown when a newer release exists (translated, UTF-8).
std::string UpdateAvailableText(const UpdateFlowConfig& config, const AppUpdateCheck& check);

class UpdateFlow {
  public:
    // With a view, the download shows it; its progress reaches it through the dispatcher
    // (needed when the tasks run on threads). Both must outlive the flow.
    UpdateFlow(BackgroundTasks& tasks, UiPort& ui, Announcer& announcer, UpdateFlowConfig config,
               DownloadProgressView* view = nullptr, Dispatcher* dispatcher = nullptr);
    // Stops a running download (its files go).
    ~UpdateFlow();
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // At start: after the delay, only when enabled; shows only an available update.
    void startupCheck(bool enabled);
    // Help > Check for Updates: every outcome is said and shown. While a check runs, a second
    // request makes it report fully instead of starting another.
    void checkNow();
    bool busy() const { return busy_; }
    // Stops a running download as Cancel does; for the program's close, before the tasks end.
    void cancelDownload();

  private:
    void start(std::chrono::milliseconds delay);
    void onChecked(const AppUpdateCheck& check, std::uint64_t generation);
    void download(const AppUpdateCheck& check);
    void onDownloaded(const PreparedUpdate& update);
    // Says and shows a failure.
    void tellError(const std::string& text, const std::string& caption);
    void closeView();

    // Latest numbers of the running download; at most one report waits in the dispatcher.
    struct ProgressMailbox {
        std::atomic<std::uint64_t> received{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> queued{false};
    };

    BackgroundTasks& tasks_;
    UiPort& ui_;
    Announcer& announcer_;
    UpdateFlowConfig config_;
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    bool silent_ = true;
    DownloadProgressView* view_ = nullptr;
    Dispatcher* dispatcher_ = nullptr;
    bool viewOpen_ = false;
    // Set by Cancel (and the close); the worker's transfer watches it.
    std::shared_ptr<std::atomic<bool>> downloadCancel_;
    // Posted reports check it first: they may run after the flow has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvellum
