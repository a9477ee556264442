/*
 * Turns GitHub release JSON into ReleaseInfo records and answers update questions with plain
 * string scans. ParseRelease and ParseReleaseList share ReadRelease, and NewestPublishedRelease
 * picks from the list in its given order. ReleaseVersion and ReleaseCommit read markers from the
 * notes through RunAfter. IsUpdateFor combines them with IsNewerVersion against the build's own
 * version and commit. ChooseLinuxArchive, ChecksumAssetFor and FindChecksum select a download, the
 * asset that holds its hash, and the hash itself.
 */
#include "updates/release_info.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/json.h"

namespace corvellum {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// A release object as read; nullopt when it is not an object.
std::optional<ReleaseInfo> ReadRelease(const JsonValue& object) {
    if (!object.IsObject()) return std::nullopt;
    ReleaseInfo release;
    release.tag = JsonString(object, "tag_name");
    release.notes = JsonString(object, "body");
    const JsonValue* draft = JsonMember(object, "draft");
    // Only a member that is JSON true counts; a missing member or any other value gives false.
    release.draft = draft && draft->IsTrue();
    const JsonValue* prerelease = JsonMember(object, "prerelease");
    release.prerelease = prerelease && prerelease->IsTrue();
    if (const JsonValue* assets = JsonArrayMember(object, "assets")) {
        for (const JsonValue& element : assets->GetArray()) {
            ReleaseAsset asset;
            asset.name = JsonString(element, "name");
            asset.url = JsonString(element, "browser_download_url");
            // Assets that lack a name or a download URL are dropped, so every kept asset has both.
            if (!asset.name.empty() && !asset.url.empty())
                release.assets.push_back(std::move(asset));
        }
    }
    return release;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != npos;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    // The size check comes first so that the substr offset cannot underflow.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Example: "v1.10.2-rc" gives [1, 10, 2], "1..2" gives [1], and "beta" gives an empty list.
std::vector<std::uint64_t> VersionNumbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == 'v' || text[pos] == 'V')) ++pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        std::uint64_t value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            // Saturate rather than wrap on absurdly long runs of digits.
            value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + (text[pos] - '0');
            ++pos;
        }
        numbers.push_back(value);
        if (pos >= text.size() || text[pos] != '.') break;
        ++pos;
    }
    return numbers;
}

std::string WithoutLeadingV(std::string text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
    return text;
}

}  // namespace

// Padding makes "1.2" equal to "1.2.0", so neither is newer. The vector comparison is element by
// element, so "1.10" beats "1.9". Two unreadable versions compare equal and give false.
bool IsNewerVersion(std::string_view a, std::string_view b) {
    std::vector<std::uint64_t> left = VersionNumbers(a);
    std::vector<std::uint64_t> right = VersionNumbers(b);
    const std::size_t length = std::max(left.size(), right.size());
    left.resize(length, 0);
    right.resize(length, 0);
    return left > right;
}

std::optional<ReleaseInfo> ParseRelease(std::string_view json) {
    JsonDocument doc;
    if (!ParseJson(json, doc)) return std::nullopt;
    return ReadRelease(doc);
}

std::vector<ReleaseInfo> ParseReleaseList(std::string_view json) {
    std::vector<ReleaseInfo> releases;
    JsonDocument doc;
    // Text that is not an array gives an empty list, and array elements that are not objects are
    // skipped.
    if (!ParseJson(json, doc) || !doc.IsArray()) return releases;
    for (const JsonValue& element : doc.GetArray()) {
        if (std::optional<ReleaseInfo> release = ReadRelease(element)) {
            releases.push_back(std::move(*release));
        }
    }
    return releases;
}

// Depends on the list's order; the caller gets a copy of the first match.
std::optional<ReleaseInfo> NewestPublishedRelease(const std::vector<ReleaseInfo>& releases) {
    for (const ReleaseInfo& release : releases) {
        if (!release.draft && !release.prerelease) return release;
    }
    return std::nullopt;
}

namespace {

// The run of `allowed` characters after the first occurrence of `marker` that is followed by at
// least one of them; empty when there is none or when the run is longer than `cap` (no version
// or commit is that long). A plain scan: the notes come from the server.
std::string RunAfter(std::string_view notes, std::string_view marker, bool (*allowed)(char),
                     std::size_t cap) {
    // Example with marker "commit " and notes "commit xyz; commit 1a2b": the first hit is followed
    // by 'x', which is not allowed, so the search resumes and returns "1a2b". A run of more than
    // cap characters returns empty without looking further.
    std::size_t at = notes.find(marker);
    while (at != npos) {
        const std::size_t start = at + marker.size();
        std::size_t end = start;
        while (end < notes.size() && allowed(notes[end])) {
            if (end - start == cap) return {};
            ++end;
        }
        if (end > start) return std::string(notes.substr(start, end - start));
        at = notes.find(marker, start);
    }
    return {};
}

bool IsVersionChar(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// Only lower-case hex counts, so an upper-case letter ends the run.
bool IsCommitChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

constexpr std::size_t kMaxVersionLength = 64;
// 64 is the number of hex digits in a SHA-256 id.
constexpr std::size_t kMaxCommitLength = 64;  // a SHA-256 object id

}  // namespace

// A version in the notes wins over the tag. The tag is taken with only a leading "v" removed, and
// VersionNumbers later cuts off anything after the dotted numbers.
std::string ReleaseVersion(const ReleaseInfo& release) {
    std::string version =
        RunAfter(release.notes, "**Version:** ", IsVersionChar, kMaxVersionLength);
    if (!version.empty()) return version;
    return WithoutLeadingV(release.tag);
}

std::string ReleaseCommit(const ReleaseInfo& release) {
    return RunAfter(release.notes, "commit ", IsCommitChar, kMaxCommitLength);
}

bool IsUpdateFor(const ReleaseInfo& release, std::string_view buildVersion,
                 std::string_view buildCommit) {
    const std::string version = ReleaseVersion(release);
    // A release whose version cannot be read is never offered: it could be anything, older too.
    if (VersionNumbers(version).empty()) return false;
    if (IsNewerVersion(version, buildVersion)) return true;
    if (IsNewerVersion(buildVersion, version)) return false;
    const std::string commit = ReleaseCommit(release);
    // Example: with build "0.1.0"/"abc1234" and release "0.1.0", the commit "abc1234ef..." gives
    // false and "9f01c2d..." gives true. Equal versions with no commit in the notes give false. A
    // build commit of "unknown" differs from every commit.
    return !commit.empty() && std::string_view(commit).substr(0, 7) != buildCommit;
}

std::optional<ReleaseAsset> ChooseLinuxArchive(const std::vector<ReleaseAsset>& assets,
                                               std::string_view machine) {
    std::vector<std::string> archNames{Lower(machine)};
    // Only these two machines get aliases; any other machine matches its own lower-cased name
    // alone. An empty name matches nothing, because of the !arch.empty() check.
    if (archNames[0] == "x86_64") archNames = {"x86_64", "amd64", "x64"};
    if (archNames[0] == "aarch64") archNames = {"aarch64", "arm64"};
    static const char* const kPlatformWords[] = {"linux",   "macos", "darwin", "mac-", "-mac",
                                                 "windows", "win64", "win32",  "win-", "-win"};
    std::optional<ReleaseAsset> plain;
    for (const ReleaseAsset& asset : assets) {
        const std::string name = Lower(asset.name);
        if (!EndsWith(name, ".tar.gz")) continue;
        // An archive that names linux but a different architecture is skipped outright and is
        // never kept as the plain fallback.
        if (Contains(name, "linux")) {
            for (const std::string& arch : archNames) {
                if (!arch.empty() && Contains(name, arch)) return asset;
            }
            continue;
        }
        const bool namesPlatform = std::any_of(std::begin(kPlatformWords), std::end(kPlatformWords),
                                               [&](const char* w) { return Contains(name, w); });
        // Only the first platform-neutral archive is kept, and any matching linux archive wins
        // whatever its position. Example on x86_64: "a-linux-arm64.tar.gz", "a.tar.gz",
        // "a-linux-amd64.tar.gz" gives the third.
        if (!namesPlatform && !plain) plain = asset;
    }
    return plain;
}

std::optional<ReleaseAsset> ChecksumAssetFor(const std::vector<ReleaseAsset>& assets,
                                             std::string_view assetName) {
    // A per-file ".sha256" asset beats any list. Names are compared case-insensitively, and the
    // lists are tried in the fixed order below.
    const std::string own = Lower(std::string(assetName) + ".sha256");
    for (const ReleaseAsset& asset : assets) {
        if (Lower(asset.name) == own) return asset;
    }
    for (const char* list : {"sha2-256sums", "sha256sums", "sha256sums.txt", "checksums.txt"}) {
        for (const ReleaseAsset& asset : assets) {
            if (Lower(asset.name) == list) return asset;
        }
    }
    return std::nullopt;
}

// Empty lines and a trailing \r are dropped before matching. A hash must be exactly 64 hex digits.
// The name follows the spaces and an optional '*', and it must equal fileName exactly, case
// included.
std::string FindChecksum(std::string_view sums, std::string_view fileName) {
    auto isHash = [](std::string_view word) {
        return word.size() == 64 && std::all_of(word.begin(), word.end(), [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) != 0;
               });
    };
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < sums.size()) {
        std::size_t end = sums.find('\n', start);
        if (end == npos) end = sums.size();
        std::string_view line = sums.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    for (std::string_view line : lines) {
        const std::size_t space = line.find(' ');
        const std::string_view hash = line.substr(0, space);
        if (!isHash(hash)) continue;
        if (space == npos) {
            // A bare hash counts only when it is the sole non-empty line; it then applies to any
            // name.
            if (lines.size() == 1) return Lower(hash);
            continue;
        }
        std::string_view name = line.substr(space);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        if (!name.empty() && name.front() == '*') name.remove_prefix(1);
        if (name == fileName) return Lower(hash);
    }
    return {};
}

}  // namespace corvellum
