// The speech output the announcer drains into (speech-dispatcher on Linux). Called on the UI
// thread only.
#pragma once

#include <string_view>

namespace corvellum {

class SpeechKit {
  public:
    virtual ~SpeechKit() = default;

    // Speaks UTF-8 text; with interrupt, our own earlier speech is cut first. False when nothing
    // could be handed to a speech server.
    virtual bool say(std::string_view text, bool interrupt) = 0;
    // Silences our own current and queued speech.
    virtual bool stopSpeech() = 0;
};

}  // namespace corvellum
