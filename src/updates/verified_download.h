// Fetching release answers and release files for the updaters. A file is downloaded into a
// private folder (mkdtemp, 0700), must come with status 200 and its whole announced length, and
// is kept only when its SHA-256 matches the published checksum; anything else deletes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/release_info.h"
#include "updates/release_signature.h"

namespace corvellum {

// Release answers, lists and files travel over https only, redirects included; plain http is
// kept for a loopback host (a local test server), as for the service hosts.
bool HttpsRequiredFor(std::string_view url);

// GET of a GitHub API document with the API's Accept header; empty on any failure or on a
// status other than 200.
std::string FetchReleaseDocument(std::string_view url, const std::atomic<bool>* cancel = nullptr);

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

// A new folder "<parent>/<prefix>XXXXXX" only we can enter; empty path on failure.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& parent,
                                        std::string_view prefix);

// Who must have signed the checksum list. With `required`, a list without a good signature by
// one of `keys` (in `signature`, the list's ".minisig" asset) is refused.
struct SignatureCheck {
    bool required = false;
    std::vector<SigningKey> keys;
    std::optional<ReleaseAsset> signature;
};

struct VerifiedDownload {
    bool ok = false;
    bool cancelled = false;
    std::string error;           // English, for the log and (translated) for the user
    std::filesystem::path file;  // inside `folder` when ok
};

// Downloads `asset` into folder/<asset name> and checks it against `checksumAsset`'s text,
// whose signature is checked first as `signature` asks. Redirects: at most 5. On failure
// nothing is left in the folder.
VerifiedDownload DownloadVerified(const ReleaseAsset& asset, const ReleaseAsset& checksumAsset,
                                  const std::filesystem::path& folder,
                                  const std::atomic<bool>* cancel = nullptr,
                                  std::function<void(std::uint64_t, std::uint64_t)> progress = {},
                                  const SignatureCheck& signature = {});

inline constexpr std::string_view kChecksumMissingText =
    "The update has no published checksum, so it was not installed.";
inline constexpr std::string_view kChecksumMismatchText =
    "The downloaded update does not match its published checksum, so it was deleted.";
inline constexpr std::string_view kSignatureRefusedText =
    "The update is not signed by a trusted key, so it was not installed.";
inline constexpr std::string_view kDownloadFailedText = "Failed to download update.";

}  // namespace corvellum
