// The program's command line: paths to open and the speech-log option.
#pragma once

#include <string>
#include <vector>

namespace corvellum {

struct CommandLine {
    std::vector<std::string> paths;  // in command-line order; not checked for existence here
    std::string speechLogPath;       // from --speech-log FILE or --speech-log=FILE
};

// Parses argv; argument 0 (the program) is skipped.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The speech log to write: the option, else $CORVELLUM_SPEECH_LOG, else empty (none).
std::string SpeechLogPath(const CommandLine& commandLine);

}  // namespace corvellum
