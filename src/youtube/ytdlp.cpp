/*
 * Finds the yt-dlp program, keeps its path for all threads and runs it as a child process with a
 * deadline and a cancel check. The path is found once with LocateYtdlpAtStart and read under a
 * lock on each run, so workers read it while the UI thread may change it. The argument builders
 * strip shell characters from ids and queries before they go into yt-dlp arguments and URLs, and
 * SanitizeFileName shortens titles so that they fit into file names. TestYtdlp runs "--version"
 * and turns what it gets back into a report for the user.
 */
#include "youtube/ytdlp.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "common/log.h"
#include "common/paths.h"
#include "common/utf.h"
#include "i18n/translate.h"
#include "platform/child_process.h"

namespace corvellum {

namespace {

namespace fs = std::filesystem;

// Titles are first cut to 150 UTF-16 units, then to kNameBytes bytes.
constexpr std::size_t kNameUnits = 150;
// Room left in a 255-byte file name for ".%(ext)s" once yt-dlp fills in the extension, and for
// the ".refresh" and "-N" marks.
constexpr std::size_t kNameBytes = 240;
// Formats are tried left to right: the best m4a audio, then the best AAC audio, then format 140.
constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140";

// Function-local statics are built on first use, so calls made during start-up never meet an
// unbuilt mutex or string.
std::mutex& PathLock() {
    static std::mutex lock;
    return lock;
}

std::string& PathInUse() {
    static std::string path;
    return path;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// A copy without its execute bit would fail every run, so it does not count.
bool IsRunnable(const fs::path& path) {
    std::error_code ec;
    // The file must be a regular file that the current user may execute; a folder named yt-dlp is
    // skipped.
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// Ill-formed sequences become U+FFFD, as the decoding to wide text does.
std::string CleanUtf8(const std::string& bytes) {
    // Valid text is returned unchanged; only output with bad bytes goes through the wide-text
    // round trip.
    if (IsValidUtf8(bytes)) return bytes;
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    // Text made only of whitespace becomes empty.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Cuts to at most `bytes` bytes at a character boundary.
std::string CutBytes(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string Base(std::string_view webBase) {
    std::string base(webBase);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

YtdlpPlaces DefaultYtdlpPlaces() {
    const char* path = std::getenv("PATH");
    // An unset PATH gives an empty search path, leaving only the two folders to look in.
    return {DataFolder(), ProgramFolder(), path ? path : ""};
}

std::string LocateYtdlp(const YtdlpPlaces& places) {
    std::vector<fs::path> candidates;
    // The data folder comes first, then the program's "lib" folder, then the program folder
    // itself, and the first runnable copy found wins.
    if (!places.dataFolder.empty()) candidates.push_back(places.dataFolder / "yt-dlp");
    if (!places.programFolder.empty()) {
        candidates.push_back(places.programFolder / "lib" / "yt-dlp");
        candidates.push_back(places.programFolder / "yt-dlp");
    }
    for (const fs::path& candidate : candidates) {
        if (IsRunnable(candidate)) return candidate.string();
    }
    std::string_view rest = places.searchPath;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // Empty PATH entries, as in "a::b", are skipped rather than read as the current folder.
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / "yt-dlp";
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    // An empty path means yt-dlp was not found, and RunYtdlp and IsYtdlpAvailable both treat it
    // so.
    return {};
}

std::string YtdlpPath() {
    std::lock_guard lock(PathLock());
    // A copy is returned under the lock, so a caller keeps a stable path while SetYtdlpPath runs
    // on another thread.
    return PathInUse();
}

void SetYtdlpPath(std::string path) {
    std::lock_guard lock(PathLock());
    PathInUse() = std::move(path);
}

void LocateYtdlpAtStart() {
    SetYtdlpPath(LocateYtdlp(DefaultYtdlpPlaces()));
}

bool IsYtdlpAvailable() {
    const std::string path = YtdlpPath();
    // The execute check runs again on every call, so a copy deleted or made unrunnable after
    // start-up shows up as unavailable.
    return !path.empty() && IsRunnable(path);
}

std::chrono::milliseconds YtdlpDeadline(YtdlpRunKind kind) {
    // Downloads get an hour and every other kind, searches included, gets two minutes.
    return kind == YtdlpRunKind::kDownload ? std::chrono::milliseconds(std::chrono::hours(1))
                                           : std::chrono::milliseconds(std::chrono::minutes(2));
}

std::string RunYtdlp(const std::vector<std::string>& args, YtdlpRunKind kind,
                     const std::function<bool()>& cancelled) {
    const std::string path = YtdlpPath();
    if (path.empty() || !Exists(path)) return {};
    // "--ignore-config" comes before the caller's arguments so that a user's yt-dlp configuration
    // cannot change the output or file names these commands rely on.
    std::vector<std::string> argv{path, "--ignore-config"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.deadline = YtdlpDeadline(kind);
    options.cancelled = cancelled;
    const ChildRun run = RunChild(argv, options);
    // A child that never started yields empty output, which the parsers read as no results.
    if (!run.started) return {};
    // Output gathered before the deadline is still returned, and only the timeout is logged.
    if (run.timedOut) LogWrite("YTDLP", "yt-dlp ended at its deadline");
    return CleanUtf8(run.output);
}

std::string StripShellChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
            case '%':
            case '&':
            case '<':
            case '>':
            case '^':
            case '|':
                // These characters are dropped, not replaced, so "a&b" becomes "ab".
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string SanitizeFileName(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    for (const char c : CleanUtf8(std::string(title))) {
        switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                // Characters not allowed in file names become spaces, and control bytes below 0x20
                // are dropped; bytes of UTF-8 characters are kept.
                out.push_back(' ');
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
        }
    }
    out = Trimmed(out);
    out = CutBytes(TruncateUtf16(out, kNameUnits), kNameBytes);
    // The cut may leave a space at the end.
    out = Trimmed(out);
    // A title made only of reserved characters or spaces falls back to "video".
    return out.empty() ? "video" : out;
}

std::string WatchUrl(std::string_view webBase, std::string_view videoId) {
    return Base(webBase) + "/watch?v=" + StripShellChars(videoId);
}

std::vector<std::string> YtdlpSearchArgs(int count, std::string_view searchText) {
    return {"--flat-playlist", "--dump-json",
            "ytsearch" + std::to_string(count) + ":" + StripShellChars(searchText)};
}

std::vector<std::string> YtdlpPlaylistArgs(std::string_view webBase, std::string_view playlistId) {
    return {"--flat-playlist", "--dump-json",
            Base(webBase) + "/playlist?list=" + StripShellChars(playlistId)};
}

std::vector<std::string> YtdlpCacheDownloadArgs(const fs::path& cacheFolder,
                                                std::string_view webBase,
                                                std::string_view videoId) {
    const std::string id = StripShellChars(videoId);
    return {"-f",
            kAudioFormat,
            "--no-playlist",
            "--no-progress",
            "--no-warnings",
            "--quiet",
            "--embed-chapters",
            "-o",
            (cacheFolder / ("yt-" + id + ".%(ext)s")).string(),
            WatchUrl(webBase, id)};
}

std::vector<std::string> YtdlpCacheRefreshArgs(const fs::path& cacheFolder,
                                               std::string_view webBase, std::string_view videoId) {
    const std::string id = StripShellChars(videoId);
    return {"-f",
            kAudioFormat,
            "--no-playlist",
            "--no-progress",
            "--no-warnings",
            "--quiet",
            "--embed-chapters",
            "--no-overwrites",
            "-o",
            (cacheFolder / ("yt-" + id + ".refresh.%(ext)s")).string(),
            WatchUrl(webBase, id)};
}

std::vector<std::string> YtdlpDownloadArgs(const fs::path& downloadFolder,
                                           std::string_view fileName, std::string_view webBase,
                                           std::string_view videoId) {
    return {"-f",
            kAudioFormat,
            "--no-playlist",
            "--no-progress",
            "--no-warnings",
            "--quiet",
            "--no-overwrites",
            "--embed-chapters",
            "-o",
            (downloadFolder / (std::string(fileName) + ".%(ext)s")).string(),
            WatchUrl(webBase, videoId)};
}

YtdlpTestReport TestYtdlp(bool videoEngineAvailable) {
    YtdlpTestReport report;
    report.caption = Translate("Test YouTube playback");
    if (!IsYtdlpAvailable()) {
        report.text = Translate("The YouTube extractor was not found. Please reinstall Corvellum.");
        report.icon = YtdlpTestIcon::kWarning;
        return report;
    }
    ChildOptions options;
    options.deadline = std::chrono::seconds(10);
    // "--version" gets ten seconds; only trailing newlines, carriage returns and spaces are
    // trimmed from what it prints.
    const ChildRun run = RunChild({YtdlpPath(), "--version"}, options);
    std::string version = run.output;
    while (!version.empty() &&
           (version.back() == '\n' || version.back() == '\r' || version.back() == ' ')) {
        version.pop_back();
    }
    version = CleanUtf8(version);
    // A run that did not start, timed out or printed nothing counts as broken, even though the
    // file is runnable.
    if (!run.started || run.timedOut || version.empty()) {
        report.text = Translate(
            "The YouTube extractor was found but failed to run. Please reinstall "
            "Corvellum.");
        report.icon = YtdlpTestIcon::kError;
        return report;
    }
    report.text = Translate("The YouTube extractor is working.\n\n") + Translate("Version: ") +
                  version + "\n" + Translate("Video engine: ") +
                  (videoEngineAvailable ? Translate("available") : Translate("not available")) +
                  "\n\n" + Translate("If a YouTube video still fails, check the log file at:\n") +
                  LogPath().string();
    report.icon = YtdlpTestIcon::kInformation;
    return report;
}

}  // namespace corvellum
