// Between the announcer and the ways out: each utterance goes to our own speech connection, to
// the screen reader as one notification, or, in `both`, to exactly one of them, so nothing is
// heard twice. When the speech server cannot be reached and a screen reader runs, announcements
// go to the screen reader without being asked; the user is told once and the log says why.
// UI thread only.
#pragma once

#include <functional>
#include <string_view>

#include "common/screen_reader.h"
#include "common/speech_kit.h"

namespace corvellum {

class SpeechRoute final : public SpeechKit {
  public:
    // speech must outlive the route; output is read at every utterance, so a changed setting
    // counts from the next one.
    SpeechRoute(SpeechKit& speech, std::function<SpeechOutput()> output);

    // The screen reader's side, once a window exists to carry it; null takes it away.
    void setScreenReader(ScreenReaderChannel* channel) { screenReader_ = channel; }
    void setOutput(std::function<SpeechOutput()> output) { output_ = std::move(output); }

    // One call is one burst of the announcer: one utterance or one notification.
    bool say(std::string_view text, bool interrupt) override;
    // Our own speech only; a notification the screen reader speaks is its to cut.
    bool stopSpeech() override { return speech_.stopSpeech(); }

    // True while the speech server is away and the screen reader stands in for it.
    bool fallingBack() const { return fallingBack_; }

  private:
    bool sayWhileSpeechChosen(std::string_view text, bool interrupt);

    SpeechKit& speech_;
    std::function<SpeechOutput()> output_;
    ScreenReaderChannel* screenReader_ = nullptr;
    bool fallingBack_ = false;
    bool fallbackSaid_ = false;
};

}  // namespace corvellum
