#include "ui/logic/status_text.h"

#include <cmath>
#include <cstdio>

#include "common/time_text.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

void AddPart(std::string& joined, const std::string& part) {
    if (part.empty()) return;
    if (!joined.empty()) joined += " | ";
    joined += part;
}

}  // namespace

std::array<std::string, 3> StatusTexts(const StatusInputs& in) {
    std::array<std::string, 3> out;
    out[0] = in.length > 0 ? FormatTime(in.position) + " / " + FormatTime(in.length)
                           : std::string("--:-- / --:--");

    char buffer[128];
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
    if (in.video) {
        if (in.videoActive) AddPart(state, Translate("Video"));
    } else {
        if (in.bitrate > 0) {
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
