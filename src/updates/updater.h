// The two updaters without any UI: the program's own release check and download, and the
// yt-dlp refresh. Both run on a worker; results go back to the UI thread by the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updates/release_info.h"
#include "updates/release_staging.h"
#include "updates/verified_download.h"

namespace corvellum {

inline constexpr std::string_view kUpdateConnectFailedText =
    "Failed to connect to GitHub. Please check your internet connection.";
inline constexpr std::string_view kNoReleasesText = "No releases found.";
// The string table's key for this message; its English text says "Linux".
inline constexpr std::string_view kNoLinuxDownloadText =
    "No Windows download available for this release.";

// The last line of the "new version" message: where the user gets it.
inline constexpr std::string_view kUpdateInstallHintText =
    "Install it with your system's package manager or from the project's releases page.";

// uname's machine name ("x86_64", "aarch64").
std::string MachineName();

struct AppUpdateCheck {
    bool updateAvailable = false;
    std::string version;  // without a leading "v"
    std::string commit;   // may be empty
    std::string notes;
    std::optional<ReleaseAsset> archive;
    std::optional<ReleaseAsset> checksum;   // empty: the download will be refused
    std::optional<ReleaseAsset> signature;  // "<checksum list>.minisig", when published
    std::string errorMessage;               // English; non-empty when the check failed
};

// GET <apiBase>/repos/<repository>/releases; the newest published release against this build.
AppUpdateCheck CheckForAppUpdate(std::string_view apiBase, std::string_view repository,
                                 std::string_view buildVersion, std::string_view buildCommit,
                                 std::string_view machine,
                                 const std::atomic<bool>* cancel = nullptr);

// Who signs the program's releases: the keys built in and those of [Network]
// UpdateSigningKeys. Any key configured (even one that cannot be read) makes a signature
// required.
struct ReleaseTrust {
    std::vector<SigningKey> keys;
    bool required = false;
};
ReleaseTrust ReleaseTrustFrom(std::string_view builtInKeys, std::string_view settingKeys);

// Downloads and verifies the archive of a positive check into a new private folder under
// tempParent. On failure (cancel included) the folder is removed again.
VerifiedDownload DownloadAppUpdate(const AppUpdateCheck& check,
                                   const std::filesystem::path& tempParent,
                                   const std::atomic<bool>* cancel = nullptr,
                                   std::function<void(std::uint64_t, std::uint64_t)> progress = {},
                                   const ReleaseTrust& trust = {});

struct PreparedUpdate {
    bool ok = false;
    bool cancelled = false;
    std::string error;                    // English; non-empty when refused or failed
    std::filesystem::path stagingFolder;  // for StartSelfUpdate when ok
};

// Downloads and verifies the archive, then unpacks and checks it into a staging folder inside
// the program folder (release_staging.h). The downloaded archive goes in every case.
PreparedUpdate PrepareAppUpdate(const AppUpdateCheck& check,
                                const std::filesystem::path& tempParent,
                                const std::filesystem::path& programFolder,
                                std::string_view programName, const ReleaseTrust& trust,
                                const std::atomic<bool>* cancel = nullptr,
                                std::function<void(std::uint64_t, std::uint64_t)> progress = {},
                                const StagingLimits& limits = {});

struct YtdlpUpdateRequest {
    std::string apiBase;               // GitHub API base URL
    std::filesystem::path dataFolder;  // our copy: <dataFolder>/yt-dlp
    std::string machine;
    bool pythonAvailable = true;  // the zipapp needs python3; else the machine's own build
    const std::atomic<bool>* cancel = nullptr;
};

enum class YtdlpUpdateOutcome { UpToDate, Updated, Failed };

struct YtdlpUpdateResult {
    YtdlpUpdateOutcome outcome = YtdlpUpdateOutcome::Failed;
    std::string tag;
    std::string error;  // English, for the log
    std::filesystem::path path;
};

// The release asset name of yt-dlp for this machine.
std::string YtdlpAssetName(std::string_view machine, bool pythonAvailable);
// The tag of our installed copy (<dataFolder>/yt-dlp.version); empty when unknown.
std::string InstalledYtdlpVersion(const std::filesystem::path& dataFolder);
// python3 is found on the search path.
bool HasPython3(const std::string& searchPath);
// A regular file we may execute.
bool IsExecutableFile(const std::filesystem::path& path);

// Asks for the latest yt-dlp release and, when its tag differs from the installed one or our
// copy is missing or not executable, downloads it, verifies it against SHA2-256SUMS, makes it
// executable, puts it in place in one rename, records the tag and points YtdlpPath() at it.
YtdlpUpdateResult UpdateYtdlp(const YtdlpUpdateRequest& request);

}  // namespace corvellum
