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

}  // namespace corvellum
