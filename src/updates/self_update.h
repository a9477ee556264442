// Replacing a portable copy of the program with a downloaded release. The program cannot
// overwrite itself while it runs, so a small POSIX shell script, started detached with every
// path as a quoted argument, waits for our process to end, checks and unpacks the archive over
// the program folder (the user's files there stay), starts the new program and removes itself.
// An installed copy (system package, `cmake --install`) is never replaced: its files belong to
// the package manager.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace corvellum {

// "installed.txt" lies beside the program.
bool IsInstalledCopy(const std::filesystem::path& programFolder);

// The script's text. Arguments: process id to wait for, archive (.tar.gz), program folder,
// program file name. It works in the archive's folder and removes that folder at the end.
const std::string& SelfUpdateScript();

// Writes the script beside the archive (a new file, in the archive's private folder) and starts
// it detached in a session of its own. False when it could not be started.
bool StartSelfUpdate(const std::filesystem::path& archive,
                     const std::filesystem::path& programFolder, const std::string& programName,
                     pid_t waitFor);

}  // namespace corvellum
