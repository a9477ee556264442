// Unpacking a verified release archive into a staging folder inside the program folder, while
// the program still runs, and checking every entry on the way: names stay inside, only regular
// files and folders, a cap on the unpacked size and on the number of entries, and none of the
// user's own files. Files get 0755 or 0644 and folders 0755, whatever the archive says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

struct StagingLimits {
    std::uint64_t maxBytes = std::uint64_t{1} << 30;  // unpacked, all files together
    std::uint64_t maxEntries = 20000;
};

// The staging folders' name start; the install script and the checks know it.
inline constexpr std::string_view kStagingPrefix = ".corvellum-update-";

struct StagedRelease {
    bool ok = false;
    std::string error;             // English reason, for the log and the user
    std::filesystem::path folder;  // the staging folder (removed again on failure)
    // folder/"new": the release's files as they go into the program folder.
    std::filesystem::path content;
};

// True for the files of the user that live beside the program ("Corvellum.ini", the database and
// its journals, "installed.txt"); compared without regard to case.
bool IsUserFileName(std::string_view name);

// Unpacks `archive` (.tar.gz) into a new folder "<programFolder>/.corvellum-update-XXXXXX/new".
// A release wrapped in one top folder is unwrapped. The release must carry `programName` as an
// executable file. On any refusal nothing is left behind.
StagedRelease StageRelease(const std::filesystem::path& archive,
                           const std::filesystem::path& programFolder, std::string_view programName,
                           const StagingLimits& limits = {});

inline constexpr std::string_view kArchiveRefusedText =
    "The update archive was refused, so nothing was installed. Corvellum keeps running.";

}  // namespace corvellum
