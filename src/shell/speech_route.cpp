#include "shell/speech_route.h"

#include <string>

#include "common/log.h"
#include "i18n/translate.h"

namespace corvellum {

SpeechRoute::SpeechRoute(SpeechKit& speech, std::function<SpeechOutput()> output)
    : speech_(speech), output_(std::move(output)) {}

bool SpeechRoute::say(std::string_view text, bool interrupt) {
    const SpeechOutput output = output_ ? output_() : SpeechOutput::kSpeech;
    switch (output) {
        case SpeechOutput::kScreenReader:
            // With no window on screen to carry a notification, our own voice beats silence.
            if (screenReader_ && screenReader_->present(text)) return true;
            return speech_.say(text, interrupt);
        case SpeechOutput::kBoth:
            // The screen reader speaks what it is shown, so our copy is left out while one runs.
            if (screenReader_ && screenReader_->running() && screenReader_->present(text)) {
                return true;
            }
            return speech_.say(text, interrupt);
        case SpeechOutput::kSpeech:
            break;
    }
    return sayWhileSpeechChosen(text, interrupt);
}

bool SpeechRoute::sayWhileSpeechChosen(std::string_view text, bool interrupt) {
    // The speech kit tries to reconnect now and then on its own, so the server coming back is
    // seen here and ends the stand-in.
    if (speech_.say(text, interrupt)) {
        if (fallingBack_) {
            LogWrite("SPEECH", "Speech server reachable again; announcements spoken by it");
            fallingBack_ = false;
        }
        return true;
    }
    if (!screenReader_ || !screenReader_->running()) return false;
    if (!fallingBack_) {
        LogWrite("SPEECH",
                 "Speech server not reachable and a screen reader runs; announcements go to it");
        fallingBack_ = true;
    }
    if (fallbackSaid_) return screenReader_->present(text);
    // Said with the first announcement it carries, in the same notification, so neither cuts
    // the other.
    const std::string shown =
        Translate("Speech server not available, announcements go to the screen reader") + ", " +
        std::string(text);
    fallbackSaid_ = screenReader_->present(shown);
    return fallbackSaid_;
}

}  // namespace corvellum
