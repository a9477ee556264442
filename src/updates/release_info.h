// Reading GitHub release answers and deciding what they mean for this build: which release
// counts, its version and commit, whether it is newer, which asset fits this machine and which
// checksum vouches for it. Pure text work, no network.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

struct ReleaseAsset {
    std::string name;  // as published
    std::string url;   // browser_download_url
};

struct ReleaseInfo {
    std::string tag;
    std::string notes;  // "body", escapes decoded
    bool draft = false;
    bool prerelease = false;
    std::vector<ReleaseAsset> assets;
};

// True when a is newer than b: dotted numbers, one leading "v"/"V" skipped, the parse stops at
// the first character that does not continue the dotted form, the shorter list padded with 0.
bool IsNewerVersion(std::string_view a, std::string_view b);

// One release object ("/releases/latest"); nullopt when the text is not a JSON object.
std::optional<ReleaseInfo> ParseRelease(std::string_view json);
// Every release of a "/releases" list, in the answer's order; nothing when the list is not
// valid JSON.
std::vector<ReleaseInfo> ParseReleaseList(std::string_view json);
// The first release that is neither a draft nor a prerelease.
std::optional<ReleaseInfo> NewestPublishedRelease(const std::vector<ReleaseInfo>& releases);

// The number after "**Version:** " in the notes, else the tag; one leading "v"/"V" removed.
std::string ReleaseVersion(const ReleaseInfo& release);
// The hexadecimal id after "commit " in the notes; empty when there is none.
std::string ReleaseCommit(const ReleaseInfo& release);

// Newer version, or the same version with a commit whose first 7 characters differ from ours.
bool IsUpdateFor(const ReleaseInfo& release, std::string_view buildVersion,
                 std::string_view buildCommit);

// The program archive for this machine: a ".tar.gz" whose name says linux and the architecture
// (uname's machine, with its usual aliases), else a ".tar.gz" that names no platform.
std::optional<ReleaseAsset> ChooseLinuxArchive(const std::vector<ReleaseAsset>& assets,
                                               std::string_view machine);

// The asset that carries the checksum of `assetName`: "<assetName>.sha256", else a checksum list
// ("SHA2-256SUMS", "SHA256SUMS", "checksums.txt", "sha256sums.txt").
std::optional<ReleaseAsset> ChecksumAssetFor(const std::vector<ReleaseAsset>& assets,
                                             std::string_view assetName);

// The lower-case SHA-256 hex for fileName in a checksum text ("<hex>  name" or "<hex> *name"
// lines; a file that holds one hash alone applies to any name). Empty when absent or malformed.
std::string FindChecksum(std::string_view sums, std::string_view fileName);

}  // namespace corvellum
