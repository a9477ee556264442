/*
 * Builds the status bar's three texts and the name a screen reader reads for the window, both from
 * one StatusInputs snapshot. The first text falls back to dashes when the length is unknown. The
 * third joins the play state and the stream extras with " | " and skips empty parts.
 */
#include "ui/logic/status_text.h"

#include <cmath>
#include <cstdio>

#include "common/time_text.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

// A separator goes in only when something is already there, so a stalled state followed by "128
// kbps" gives just "128 kbps", with no leading " | ".
void AddPart(std::string& joined, const std::string& part) {
    if (part.empty()) return;
    if (!joined.empty()) joined += " | ";
    joined += part;
}

}  // namespace

std::string WindowFocusName(const StatusInputs& in, const std::string& title) {
    std::string name;
    switch (in.state) {
        case PlayState::kPlaying:
            name = Translate("Playing");
            break;
        case PlayState::kPaused:
            name = Translate("Paused");
            break;
        case PlayState::kStopped:
        // Stalled is read out as stopped here, while the status bar shows no state word for it at
        // all.
        case PlayState::kStalled:
            name = Translate("Stopped");
            break;
    }
    if (title.empty()) return name;
    name += ": " + title;
    // The place in the media is added only when the length is known, giving e.g. "Playing: Title,
    // 1:23 of 4:00".
    if (in.length > 0) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, Translate("%s of %s").c_str(),
                      FormatTime(in.position).c_str(), FormatTime(in.length).c_str());
        name += ", ";
        name += buffer;
    }
    return name;
}

std::array<std::string, 3> StatusTexts(const StatusInputs& in) {
    std::array<std::string, 3> out;
    out[0] = in.length > 0 ? FormatTime(in.position) + " / " + FormatTime(in.length)
                           : std::string("--:-- / --:--");

    char buffer[128];
    // The linear volume factor is rounded to a percent: 0.755 becomes 76, shown as "Vol: 76%".
    std::snprintf(buffer, sizeof buffer, "%s: %d%%", Translate("Vol").c_str(),
                  static_cast<int>(std::lround(in.volume * 100.0f)));
    out[1] = buffer;

    std::string state;
    switch (in.state) {
        case PlayState::kPlaying:
            AddPart(state, Translate("Playing"));
            break;
        case PlayState::kPaused:
            AddPart(state, Translate("Paused"));
            break;
        case PlayState::kStopped:
            AddPart(state, Translate("Stopped"));
            break;
        case PlayState::kStalled:
            break;
    }
    // For video only the active flag shows; the bitrate and the recording mark are shown for audio
    // only.
    if (in.video) {
        if (in.videoActive) AddPart(state, Translate("Video"));
    } else {
        if (in.bitrate > 0) {
            // The buffer is reused safely, since the volume text has already been copied into
            // out[1].
            std::snprintf(buffer, sizeof buffer, in.variableBitrate ? "~%d kbps VBR" : "%d kbps",
                          in.bitrate);
            AddPart(state, buffer);
        }
        if (in.recording) AddPart(state, Translate("REC"));
    }
    out[2] = state;
    return out;
}

}  // namespace corvellum
