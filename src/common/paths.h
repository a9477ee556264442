// Where the program lives and where its user files go.
#pragma once

#include <filesystem>

namespace corvellum {

// The folder of the running executable (/proc/self/exe). Tests and the UI may
// override it with SetProgramFolder.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// True when "installed.txt" lies in the program folder.
bool IsInstalledMode(const std::filesystem::path& programFolder);

// The folder for Corvellum.ini and Corvellum.db: the program folder when portable;
// when installed, $XDG_CONFIG_HOME/Corvellum (created if missing), falling back to
// the program folder if it cannot be created.
std::filesystem::path UserFilesFolder(const std::filesystem::path& programFolder);
std::filesystem::path UserFilesFolder();

// $XDG_CACHE_HOME/Corvellum, $XDG_DATA_HOME/Corvellum, $XDG_STATE_HOME/Corvellum (not created).
std::filesystem::path CacheFolder();
std::filesystem::path DataFolder();
std::filesystem::path StateFolder();

}  // namespace corvellum
