// The three texts of the status bar: position and length, volume, and the state with extras.
#pragma once

#include <array>
#include <string>

namespace corvellum {

enum class PlayState { kStopped, kPlaying, kPaused, kStalled };

struct StatusInputs {
    double position = 0;  // seconds
    double length = 0;    // seconds; 0 or less when unknown
    float volume = 1.0f;  // linear factor
    bool video = false;
    bool videoActive = false;
    PlayState state = PlayState::kStopped;
    int bitrate = 0;  // kbit/s; 0 when unknown
    bool variableBitrate = false;
    bool recording = false;
};

// Texts are translated; the caller sets them as they are.
std::array<std::string, 3> StatusTexts(const StatusInputs& in);

// What the screen reader reads for the main window's only focusable object: the state, what
// plays (the title shown after "Corvellum - ", empty when nothing) and where, e.g.
// "Playing: Title, 1:23 of 4:00"; "Stopped" when nothing is open.
std::string WindowFocusName(const StatusInputs& in, const std::string& title);

}  // namespace corvellum
