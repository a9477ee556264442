// The one place yt-dlp is found and run: its path, the runs with their deadlines, the hygiene
// of what goes on its command line, the argument rows the program uses, and the Help test.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

struct YtdlpPlaces {
    std::filesystem::path dataFolder;     // our own copy: <dataFolder>/yt-dlp
    std::filesystem::path programFolder;  // <programFolder>/lib/yt-dlp, then <programFolder>/yt-dlp
    std::string searchPath;               // the PATH to search last
};

// $XDG_DATA_HOME/Corvellum, the program's folder and $PATH.
YtdlpPlaces DefaultYtdlpPlaces();

// The first of the three places holding the file, else the first executable "yt-dlp" on the
// search path, else empty.
std::string LocateYtdlp(const YtdlpPlaces& places);

// The path in use, read and replaced whole under one lock (the updater replaces it from its
// worker).
std::string YtdlpPath();
void SetYtdlpPath(std::string path);
// Sets the path from the default places (start-up).
void LocateYtdlpAtStart();
// The path is set and a file is there now; asked again each time.
bool IsYtdlpAvailable();

// How long a run may take before its process group is ended.
enum class YtdlpRunKind {
    kSearch,    // searches and playlist listings: about 2 minutes
    kDownload,  // downloads into the cache or the Downloads folder: about an hour
};
std::chrono::milliseconds YtdlpDeadline(YtdlpRunKind kind);

// Runs yt-dlp with "--ignore-config" and then the arguments, so that a user's own yt-dlp
// configuration cannot change the output the callers parse. Standard output and error in one
// text, ill-formed UTF-8 replaced by U+FFFD; empty when yt-dlp is missing or cannot start.
// `cancelled` is polled while it runs (closing the program ends the run).
std::string RunYtdlp(const std::vector<std::string>& args, YtdlpRunKind kind,
                     const std::function<bool()>& cancelled = {});

// Removes ", %, &, <, >, ^ and | wherever they occur.
std::string StripShellChars(std::string_view text);
// A file name from a title: reserved characters become spaces, control characters go, the ends
// are trimmed, at most 150 UTF-16 units and 240 bytes without splitting a character; "video"
// when nothing is left.
std::string SanitizeFileName(std::string_view title);

// The argument rows; ids and search texts are stripped here. `webBase` is the YouTube web host
// as a base URL ("https://www.youtube.com").
std::string WatchUrl(std::string_view webBase, std::string_view videoId);
std::vector<std::string> YtdlpSearchArgs(int count, std::string_view searchText);
std::vector<std::string> YtdlpPlaylistArgs(std::string_view webBase, std::string_view playlistId);
std::vector<std::string> YtdlpCacheDownloadArgs(const std::filesystem::path& cacheFolder,
                                                std::string_view webBase, std::string_view videoId);
std::vector<std::string> YtdlpCacheRefreshArgs(const std::filesystem::path& cacheFolder,
                                               std::string_view webBase, std::string_view videoId);
std::vector<std::string> YtdlpDownloadArgs(const std::filesystem::path& downloadFolder,
                                           std::string_view fileName, std::string_view webBase,
                                           std::string_view videoId);

// What the Help command "Test YouTube playback" shows.
enum class YtdlpTestIcon { kWarning, kInformation, kError };
struct YtdlpTestReport {
    std::string text;
    std::string caption;
    YtdlpTestIcon icon = YtdlpTestIcon::kWarning;
};
// Runs "yt-dlp --version" (10 s at most) and builds the message with the video engine's
// availability and the log file's path.
YtdlpTestReport TestYtdlp(bool videoEngineAvailable);

}  // namespace corvellum
