// The speech log: every utterance handed to the speech kit, one per line, written at once so a
// test (or a user) can read what was said while the player runs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/speech_kit.h"

namespace corvellum {

class LoggingSpeechKit final : public SpeechKit {
  public:
    // Appends to file (created if missing); when it cannot be opened, speech still goes to inner.
    LoggingSpeechKit(SpeechKit& inner, const std::filesystem::path& file);
    ~LoggingSpeechKit() override;
    LoggingSpeechKit(const LoggingSpeechKit&) = delete;
    LoggingSpeechKit& operator=(const LoggingSpeechKit&) = delete;

    bool say(std::string_view text, bool interrupt) override;
    bool stopSpeech() override { return inner_.stopSpeech(); }
    bool logging() const { return file_ != nullptr; }

  private:
    SpeechKit& inner_;
    std::FILE* file_ = nullptr;
};

}  // namespace corvellum
