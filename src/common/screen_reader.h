// The running screen reader as a second way for announcements to reach the user: it speaks them
// with the user's own voice settings, shows them on a braille display and keeps them in its list
// of notifications. Called on the UI thread only.
#pragma once

#include <string_view>

namespace corvellum {

// Where announcements go, as `[Speech] Output` says.
enum class SpeechOutput : int {
    kSpeech = 0,        // our own speech-dispatcher connection
    kScreenReader = 1,  // notifications the screen reader presents
    kBoth = 2,          // notifications, and our own speech where no screen reader speaks them
};

// The setting's text: "speech", "screen-reader", "both". Anything else reads as kSpeech.
SpeechOutput ParseSpeechOutput(std::string_view text);
const char* SpeechOutputText(SpeechOutput output);

class ScreenReaderChannel {
  public:
    virtual ~ScreenReaderChannel() = default;

    // True while a screen reader listens for the notifications present() shows.
    virtual bool running() = 0;
    // Shows the text as one notification, read once. False when it cannot be shown now (no
    // window on screen to carry it).
    virtual bool present(std::string_view text) = 0;
};

}  // namespace corvellum
