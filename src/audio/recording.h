// Recording what plays into WAV, MP3, OGG or FLAC. The encoder taps the playing stream after
// tempo, pitch, rate and the DSP effects. UI thread only.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "common/announcer.h"
#include "common/ui_port.h"
#include "engine/engine.h"
#include "settings/settings.h"

namespace corvellum {

using EncoderStarter =
    std::function<engine::Handle(engine::Handle stream, engine::EncoderKind kind,
                                 const std::string& options, const std::string& pathUtf8)>;

struct Recorder {
    Announcer* announcer = nullptr;
    UiPort* ui = nullptr;
    std::function<void()> refreshStatus;  // the status bar shows "REC" while recording
    // Local time now; empty means the clock.
    std::function<std::tm()> now;
    // Empty means engine::StartEncoder; tests stand in one that fails.
    EncoderStarter startEncoder;

    bool recordingActive = false;
    engine::Handle encoderHandle = 0;
    std::filesystem::path file;  // the file being written, or the last one written
};

// Starts recording `playStream` (0: nothing plays) with the Recording settings, or stops the
// recording that runs.
void ToggleRecording(Recorder& rec, engine::Handle playStream, const RecordingSection& settings);
// Closes the file; says "Recording stopped". Nothing when no recording runs.
void StopRecording(Recorder& rec);
bool IsRecording(const Recorder& rec);

// The encoder ends by itself when its stream is freed (another item opens, playback stops) or
// its file can no longer be written. Called after the player frees a stream and from the status
// timer: clears the state and says "Recording stopped" so the user knows. True when it ended.
bool CheckRecordingEnded(Recorder& rec);

}  // namespace corvellum
