// Fetching release answers and release files for the updaters. A file is downloaded into a
// private folder (mkdtemp, 0700), must come with status 200 and its whole announced length, and
// is kept only when its SHA-256 matches the published checksum; anything else deletes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "updates/release_info.h"

namespace corvellum {

// GET of a GitHub API document with the API's Accept header; empty on any failure or on a
// status other than 200.
std::string FetchReleaseDocument(std::string_view url, const std::atomic<bool>* cancel = nullptr);

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

// A new folder "<parent>/<prefix>XXXXXX" only we can enter; empty path on failure.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& parent,
                                        std::string_view prefix);

struct VerifiedDownload {
    bool ok = false;
    bool cancelled = false;
    std::string error;           // English, for the log and (translated) for the user
    std::filesystem::path file;  // inside `folder` when ok
};

// Downloads `asset` into folder/<asset name> and checks it against `checksumAsset`'s text.
// Redirects: at most 5. On failure nothing is left in the folder.
VerifiedDownload DownloadVerified(const ReleaseAsset& asset, const ReleaseAsset& checksumAsset,
                                  const std::filesystem::path& folder,
                                  const std::atomic<bool>* cancel = nullptr,
                                  std::function<void(std::uint64_t, std::uint64_t)> progress = {});

inline constexpr std::string_view kChecksumMissingText =
    "The update has no published checksum, so it was not installed.";
inline constexpr std::string_view kChecksumMismatchText =
    "The downloaded update does not match its published checksum, so it was deleted.";
inline constexpr std::string_view kDownloadFailedText = "Failed to download update.";

}  // namespace corvellum
