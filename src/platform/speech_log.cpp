#include "platform/speech_log.h"

#include <string>

#include "common/log.h"

namespace corvellum {

LoggingSpeechKit::LoggingSpeechKit(SpeechKit& inner, const std::filesystem::path& file)
    : inner_(inner) {
    file_ = std::fopen(file.c_str(), "ae");
    if (file_ == nullptr) LogWriteF("SPEECH", "Cannot open the speech log %s", file.c_str());
}

LoggingSpeechKit::~LoggingSpeechKit() {
    if (file_ != nullptr) std::fclose(file_);
}

bool LoggingSpeechKit::say(std::string_view text, bool interrupt) {
    if (file_ != nullptr) {
        // A line break inside a text (a title tag may hold one) would split the utterance into
        // two lines of the log, so it is written as a space.
        std::string line(text);
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    return inner_.say(text, interrupt);
}

}  // namespace corvellum
