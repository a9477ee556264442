/*
 * Drives the two update flows on top of the verified-download helpers. CheckForAppUpdate reads the
 * release list and picks an archive, its checksum list and that list's .minisig signature.
 * PrepareAppUpdate passes that check through DownloadAppUpdate into a private temporary folder,
 * then into StageRelease, and removes the download folder afterwards, while ReleaseTrustFrom
 * builds the signature requirement those downloads enforce. UpdateYtdlp compares the latest yt-dlp
 * tag with the recorded one, downloads into a hidden folder inside the data folder, and renames
 * the binary and its version file into place before calling SetYtdlpPath.
 */
#include "updates/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "common/log.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

// Holds the installed yt-dlp tag followed by a newline; UpdateYtdlp writes it and
// InstalledYtdlpVersion reads it back.
constexpr const char* kVersionFileName = "yt-dlp.version";

void RemoveFolder(const fs::path& folder) {
    // Errors are swallowed because every caller is already on a failure or clean-up path; an empty
    // path, as MakePrivateFolder returns on failure, is skipped.
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
}

// Writes text to a new file (never through an existing name or link).
bool WriteNewFile(const fs::path& path, std::string_view text) {
    // O_EXCL with O_CREAT fails if anything already has the name, and O_NOFOLLOW refuses a
    // symbolic link as the last component, so the text lands only in a file this call created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        // write may accept fewer bytes than asked, so the loop resumes at done until the whole
        // text is out; a zero or negative count is treated as failure, not retried.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a deferred write error, so its result decides success.
    return ::close(fd) == 0;
}

}  // namespace

std::string MachineName() {
    utsname name{};
    // An empty name matches neither native build in YtdlpAssetName, which then picks the plain
    // yt-dlp asset.
    if (uname(&name) != 0) return {};
    return name.machine;
}

AppUpdateCheck CheckForAppUpdate(std::string_view apiBase, std::string_view repository,
                                 std::string_view buildVersion, std::string_view buildCommit,
                                 std::string_view machine, const std::atomic<bool>* cancel) {
    AppUpdateCheck check;
    const std::string url =
        std::string(apiBase) + "/repos/" + std::string(repository) + "/releases";
    LogWrite("UPDATE", "checking " + url);
    // An empty answer stands for any fetch failure, because FetchReleaseDocument returns empty on
    // a connect error, a status other than 200 or a cancel.
    const std::string answer = FetchReleaseDocument(url, cancel);
    if (answer.empty()) {
        check.errorMessage = std::string(kUpdateConnectFailedText);
        return check;
    }
    const std::optional<ReleaseInfo> release = NewestPublishedRelease(ParseReleaseList(answer));
    if (!release) {
        check.errorMessage = std::string(kNoReleasesText);
        return check;
    }
    // Version, commit and notes are filled before the archive test, so a check that fails for lack
    // of a Linux archive still reports which release it saw.
    check.version = ReleaseVersion(*release);
    check.commit = ReleaseCommit(*release);
    check.notes = release->notes;
    check.archive = ChooseLinuxArchive(release->assets, machine);
    if (!check.archive) {
        check.errorMessage = std::string(kNoLinuxDownloadText);
        return check;
    }
    // The checksum list is looked up by the chosen archive's name; without one the signature is
    // not searched for either, and DownloadAppUpdate later refuses the download.
    check.checksum = ChecksumAssetFor(release->assets, check.archive->name);
    if (check.checksum) {
        const std::string signatureName = check.checksum->name + ".minisig";
        for (const ReleaseAsset& asset : release->assets) {
            // The signature is the asset named "<checksum list>.minisig"; if the list repeats that
            // name, the last match wins.
            if (asset.name == signatureName) check.signature = asset;
        }
    }
    // Decided last, so every earlier failed return keeps updateAvailable false.
    check.updateAvailable = IsUpdateFor(*release, buildVersion, buildCommit);
    return check;
}

ReleaseTrust ReleaseTrustFrom(std::string_view builtInKeys, std::string_view settingKeys) {
    ReleaseTrust trust;
    // Both lists are parsed the same way and their keys concatenated, built-in keys first.
    for (std::string_view list : {builtInKeys, settingKeys}) {
        std::vector<std::string> rejected;
        for (const SigningKey& key : ParseSigningKeys(list, &rejected)) trust.keys.push_back(key);
        for (const std::string& word : rejected) {
            LogWrite("UPDATE", "not a signing key, ignored: " + word);
        }
        // A word that is not a key still makes a signature required, so a mistyped setting
        // tightens the check instead of switching it off; only lists with no keys and no rejected
        // words leave it optional.
        if (!rejected.empty()) trust.required = true;
    }
    if (!trust.keys.empty()) trust.required = true;
    return trust;
}

VerifiedDownload DownloadAppUpdate(const AppUpdateCheck& check, const fs::path& tempParent,
                                   const std::atomic<bool>* cancel,
                                   std::function<void(std::uint64_t, std::uint64_t)> progress,
                                   const ReleaseTrust& trust) {
    VerifiedDownload out;
    // Both refusals happen before touching the disk, so no folder is created for a download that
    // could not be verified.
    if (!check.archive) {
        out.error = std::string(kNoLinuxDownloadText);
        return out;
    }
    if (!check.checksum) {
        LogWrite("UPDATE", "no checksum for " + check.archive->name);
        out.error = std::string(kChecksumMissingText);
        return out;
    }
    // A fresh mkdtemp folder for each attempt, so separate attempts do not share files.
    const fs::path folder = MakePrivateFolder(tempParent, "corvellum-update-");
    if (folder.empty()) {
        out.error = std::string(kDownloadFailedText);
        return out;
    }
    // The trust settings and the release's .minisig asset form the SignatureCheck that
    // DownloadVerified enforces; with required set and no signature asset, the download is refused
    // there.
    SignatureCheck signature;
    signature.required = trust.required;
    signature.keys = trust.keys;
    signature.signature = check.signature;
    out = DownloadVerified(*check.archive, *check.checksum, folder, cancel, std::move(progress),
                           signature);
    // On success the folder is kept because out.file lies inside it; the caller must remove it, as
    // PrepareAppUpdate does through parent_path.
    if (!out.ok) RemoveFolder(folder);
    return out;
}

PreparedUpdate PrepareAppUpdate(const AppUpdateCheck& check, const fs::path& tempParent,
                                const fs::path& programFolder, std::string_view programName,
                                const ReleaseTrust& trust, const std::atomic<bool>* cancel,
                                std::function<void(std::uint64_t, std::uint64_t)> progress,
                                const StagingLimits& limits) {
    PreparedUpdate out;
    const VerifiedDownload download =
        DownloadAppUpdate(check, tempParent, cancel, std::move(progress), trust);
    // A failed download has already removed its folder, so only the cancel flag and the error are
    // passed on.
    if (!download.ok) {
        out.cancelled = download.cancelled;
        out.error = download.error;
        return out;
    }
    // A cancel that arrives after a good download is still honoured before staging; the folder
    // goes and the result is marked cancelled.
    if (cancel != nullptr && cancel->load()) {
        RemoveFolder(download.file.parent_path());
        out.cancelled = true;
        out.error = std::string(kDownloadFailedText);
        return out;
    }
    const StagedRelease staged = StageRelease(download.file, programFolder, programName, limits);
    // Removed whatever StageRelease returns, since staging writes into programFolder and needs the
    // archive no longer.
    RemoveFolder(download.file.parent_path());
    if (!staged.ok) {
        // Every staging failure maps to one user message.
        out.error = std::string(kArchiveRefusedText);
        return out;
    }
    out.ok = true;
    out.stagingFolder = staged.folder;
    return out;
}

std::string YtdlpAssetName(std::string_view machine, bool pythonAvailable) {
    // Without python3 the zipapp cannot run, so x86_64 and aarch64 get native builds; any other
    // case gets "yt-dlp". Example: ("aarch64", false) gives "yt-dlp_linux_aarch64", ("aarch64",
    // true) gives "yt-dlp".
    if (!pythonAvailable) {
        if (machine == "x86_64") return "yt-dlp_linux";
        if (machine == "aarch64") return "yt-dlp_linux_aarch64";
    }
    return "yt-dlp";
}

std::string InstalledYtdlpVersion(const fs::path& dataFolder) {
    std::ifstream in(dataFolder / kVersionFileName);
    std::string tag;
    // With no file the stream is failed and tag stays empty, so an unknown version never matches a
    // real tag and forces a download.
    std::getline(in, tag);
    return tag;
}

bool HasPython3(const std::string& searchPath) {
    std::size_t start = 0;
    // Runs while start <= size so a trailing empty entry is visited too; empty entries are
    // skipped, not read as the current folder. Example: "/usr/bin::/bin" (14 chars) tests
    // /usr/bin, skips the empty entry at 9, tests /bin, then start becomes 15 and the loop ends.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        if (!folder.empty() && IsExecutableFile(fs::path(folder) / "python3")) return true;
        start = end + 1;
    }
    return false;
}

bool IsExecutableFile(const fs::path& path) {
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular executable file counts; access checks
    // X_OK with the real user and group ids.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

YtdlpUpdateResult UpdateYtdlp(const YtdlpUpdateRequest& request) {
    YtdlpUpdateResult result;
    const std::string answer = FetchReleaseDocument(
        request.apiBase + "/repos/yt-dlp/yt-dlp/releases/latest", request.cancel);
    const std::optional<ReleaseInfo> release = ParseRelease(answer);
    // Drafts, prereleases and a release without a tag are refused, since the tag is what the
    // installed copy is compared against.
    if (!release || release->tag.empty() || release->draft || release->prerelease) {
        result.error = "no usable yt-dlp release in the answer";
        return result;
    }
    result.tag = release->tag;
    const fs::path copy = request.dataFolder / "yt-dlp";
    result.path = copy;
    // Up to date only when the recorded tag matches and the copy is still executable; a deleted or
    // non-executable copy is fetched again under the same tag.
    if (InstalledYtdlpVersion(request.dataFolder) == release->tag && IsExecutableFile(copy)) {
        result.outcome = YtdlpUpdateOutcome::UpToDate;
        return result;
    }
    const std::string assetName = YtdlpAssetName(request.machine, request.pythonAvailable);
    std::optional<ReleaseAsset> asset;
    for (const ReleaseAsset& candidate : release->assets) {
        // Exact name match; with duplicates the last one is used.
        if (candidate.name == assetName) asset = candidate;
    }
    if (!asset) {
        result.error = "the release has no asset " + assetName;
        return result;
    }
    // No checksum list means no install, the same rule as for the program's own archive.
    const std::optional<ReleaseAsset> sums = ChecksumAssetFor(release->assets, assetName);
    if (!sums) {
        result.error = std::string(kChecksumMissingText);
        return result;
    }
    std::error_code ec;
    // The error is ignored here: if the folder still does not exist, MakePrivateFolder fails and
    // reports it.
    fs::create_directories(request.dataFolder, ec);
    // Inside the data folder, so that the final rename stays on one file system.
    const fs::path folder = MakePrivateFolder(request.dataFolder, ".yt-dlp-update-");
    if (folder.empty()) {
        result.error = "cannot create a private folder in " + request.dataFolder.string();
        return result;
    }
    // No SignatureCheck is passed, so the yt-dlp download is checked against its checksum only.
    const VerifiedDownload download = DownloadVerified(*asset, *sums, folder, request.cancel);
    if (!download.ok) {
        RemoveFolder(folder);
        result.error = download.error;
        return result;
    }
    // Mode 0755 lets the program run the copy; IsExecutableFile then confirms it before anything
    // is moved.
    if (::chmod(download.file.c_str(), 0755) != 0 || !IsExecutableFile(download.file)) {
        RemoveFolder(folder);
        result.error = "cannot make the new yt-dlp executable";
        return result;
    }
    const fs::path versionFile = folder / kVersionFileName;
    // The version file is written next to the binary in the private folder, so both renames move
    // files out of the same folder.
    if (!WriteNewFile(versionFile, release->tag + "\n")) {
        RemoveFolder(folder);
        result.error = "cannot write the yt-dlp version";
        return result;
    }
    // rename() swaps the name in one step: a run that already started keeps its old file.
    if (::rename(download.file.c_str(), copy.c_str()) != 0 ||
        ::rename(versionFile.c_str(), (request.dataFolder / kVersionFileName).c_str()) != 0) {
        // If the binary was renamed but the version file was not, the new binary stays with the
        // old tag recorded, and the next call downloads again because the tags differ.
        RemoveFolder(folder);
        result.error = "cannot put the new yt-dlp in place";
        return result;
    }
    // After both renames the folder is empty, and removing it clears anything left behind.
    RemoveFolder(folder);
    // The program is switched to the copy only once both files are in place.
    SetYtdlpPath(copy.string());
    LogWrite("UPDATE", "yt-dlp updated to " + release->tag);
    result.outcome = YtdlpUpdateOutcome::Updated;
    return result;
}

}  // namespace corvellum
