// Replacing a portable copy of the program with a release that was unpacked and checked while
// the program ran (release_staging.h). The program cannot replace itself while it runs, so a
// small POSIX shell script, started detached with every path as a quoted argument, waits for our
// process to end and swaps the release's entries into the program folder by rename, keeping the
// old ones aside. It starts the new program and waits until it says it has started; on any
// failure it puts the old entries back, starts the old program and leaves a status file that the
// program reads at its next start. The user's files beside the program are never touched.
// An installed copy (system package, `cmake --install`) is never replaced: its files belong to
// the package manager.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvellum {

// "installed.txt" lies beside the program.
bool IsInstalledCopy(const std::filesystem::path& programFolder);

// The script's text. Arguments: process id to wait for, staging folder (its "new" folder holds
// the release), program folder, program file name, status file.
const std::string& SelfUpdateScript();

// The environment variable through which the new program tells the script it has started: it
// names a file to create.
inline constexpr const char* kUpdateStartedVariable = "CORVELLUM_UPDATE_STARTED";

// Writes the script into the staging folder and starts it detached in a session of its own.
// False when it could not be started.
bool StartSelfUpdate(const std::filesystem::path& stagingFolder,
                     const std::filesystem::path& programFolder, const std::string& programName,
                     const std::filesystem::path& statusFile, pid_t waitFor);

// How an update ended: kInstalled for the new program's first start (ConfirmUpdatedStart),
// else what the script left in the status file when it failed.
enum class UpdateStatus { kNone, kInstalled, kSwapFailed, kStartFailed, kOldStillRunning };

// Reads and removes the status file (a missing or unknown one gives kNone).
UpdateStatus TakeUpdateStatus(const std::filesystem::path& statusFile);

// The English sentence the program says for a status; empty for kNone.
std::string_view UpdateStatusText(UpdateStatus status);

// When this start was made by the update script, tells it so (creates the file it names),
// removes the variable, so that programs we start do not see it, and returns true.
bool ConfirmUpdatedStart();

}  // namespace corvellum
