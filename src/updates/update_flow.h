// The program's update check as the user meets it: silently a few seconds after start (when
// CheckForUpdates is on) and on demand from the Help menu, with the answer spoken and shown.
// The check runs on a worker; its result is applied on the window's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/announcer.h"
#include "common/background_tasks.h"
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
    std::filesystem::path tempParent;  // where the private download folder is made
    // Starts the replacement of the program by the verified archive (StartSelfUpdate).
    std::function<bool(const std::filesystem::path& archive)> startInstaller;
    // Ends the program normally once the replacement waits for it.
    std::function<void()> closeProgram;
};

// The message shown when a newer release exists (translated, UTF-8).
std::string UpdateAvailableText(const UpdateFlowConfig& config, const AppUpdateCheck& check);

class UpdateFlow {
  public:
    UpdateFlow(BackgroundTasks& tasks, UiPort& ui, Announcer& announcer, UpdateFlowConfig config);

    // At start: after the delay, only when enabled; shows only an available update.
    void startupCheck(bool enabled);
    // Help > Check for Updates: every outcome is said and shown. While a check runs, a second
    // request makes it report fully instead of starting another.
    void checkNow();
    bool busy() const { return busy_; }

  private:
    void start(std::chrono::milliseconds delay);
    void onChecked(const AppUpdateCheck& check, std::uint64_t generation);
    void download(const AppUpdateCheck& check);
    void onDownloaded(const VerifiedDownload& download);

    BackgroundTasks& tasks_;
    UiPort& ui_;
    Announcer& announcer_;
    UpdateFlowConfig config_;
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    bool silent_ = true;
};

}  // namespace corvellum
