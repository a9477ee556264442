/*
 * Turns argv into the paths to open and the speech-log path, and falls back to an environment
 * variable for the log. Both "--speech-log FILE" and "--speech-log=FILE" are recognised. Every
 * other non-null argument, other options included, becomes a path.
 */
#include "shell/command_line.h"

#include <cstdlib>
#include <string_view>

namespace corvellum {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    constexpr std::string_view kSpeechLog = "--speech-log";
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        if (arg == kSpeechLog) {
            // A trailing --speech-log with no argument after it is dropped, and the path keeps its
            // previous value.
            if (i + 1 < argc && argv[i + 1] != nullptr) result.speechLogPath = argv[++i];
            continue;
        }
        // "--speech-log=" alone gives an empty path, which SpeechLogPath treats as unset. A later
        // option overrides an earlier one.
        if (arg.size() > kSpeechLog.size() && arg.substr(0, kSpeechLog.size()) == kSpeechLog &&
            arg[kSpeechLog.size()] == '=') {
            result.speechLogPath = std::string(arg.substr(kSpeechLog.size() + 1));
            continue;
        }
        result.paths.emplace_back(arg);
    }
    return result;
}

std::string SpeechLogPath(const CommandLine& commandLine) {
    if (!commandLine.speechLogPath.empty()) return commandLine.speechLogPath;
    const char* env = std::getenv("CORVELLUM_SPEECH_LOG");
    return env ? std::string(env) : std::string();
}

}  // namespace corvellum
