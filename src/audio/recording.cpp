/*
 * Starts and stops recording of a playing stream into the Recorder's state, which holds the
 * optional hooks and the current encoder. ToggleRecording builds a unique file name from the
 * Recording settings and starts the encoder for the chosen format. If an MP3, OGG or FLAC start
 * fails, it retries once as WAV under a fresh name. StopRecording and CheckRecordingEnded clear
 * the handle and the active flag together, announce the change and refresh the status. Every hook
 * is optional: a missing announcer, ui or refreshStatus is skipped, and a missing clock or starter
 * falls back to the system clock and engine::StartEncoder.
 */
#include "audio/recording.h"

#include <system_error>

#include "audio/recording_name.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

constexpr const char* kCaption = "Corvellum";

void Say(Recorder& rec, const char* key) {
    if (rec.announcer) rec.announcer->announce(Translate(key), true);
}

void Refresh(Recorder& rec) {
    if (rec.refreshStatus) rec.refreshStatus();
}

// Falls back to local system time through the reentrant localtime_r when no clock is injected.
std::tm Now(const Recorder& rec) {
    if (rec.now) return rec.now();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

engine::Handle Start(Recorder& rec, engine::Handle stream, engine::EncoderKind kind,
                     const std::string& options, const std::filesystem::path& path) {
    const engine::Handle h = rec.startEncoder ? rec.startEncoder(stream, kind, options, path)
                                              : engine::StartEncoder(stream, kind, options, path);
    if (h == 0) {
        // The path was free before the attempt: whatever a failed start left there is not a
        // recording.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return h;
}

// Expands the template at the moment of the call, so the WAV fallback gets its own time-stamped,
// collision-checked name with a .wav extension.
std::filesystem::path NextPath(Recorder& rec, const std::filesystem::path& folder,
                               const RecordingSection& settings, int format) {
    const std::string name = ExpandRecordingTemplate(settings.filenameTemplate, Now(rec));
    return UniqueRecordingPath(folder, name, RecordingExtension(format));
}

// Replaces only the first "%d"; a translation without one comes back unchanged. With "error %d"
// and 5 the result is "error 5".
std::string WithNumber(const std::string& text, int number) {
    std::string out = text;
    if (const auto at = out.find("%d"); at != std::string::npos) {
        out.replace(at, 2, std::to_string(number));
    }
    return out;
}

void Warn(Recorder& rec, const char* key) {
    if (rec.ui) rec.ui->showMessage(Translate(key), kCaption, MessageIcon::kWarning);
}

}  // namespace

bool IsRecording(const Recorder& rec) {
    return rec.recordingActive;
}

// Both the flag and a nonzero handle are required, so a second call, or one after
// CheckRecordingEnded, does nothing.
void StopRecording(Recorder& rec) {
    if (!rec.recordingActive || rec.encoderHandle == 0) return;
    engine::StopEncoder(rec.encoderHandle);
    rec.encoderHandle = 0;
    rec.recordingActive = false;
    Say(rec, "Recording stopped");
    Refresh(rec);
}

// Returns true only when a recording we believe is running has an encoder that is no longer
// active; StopRecording then clears the state and announces it.
bool CheckRecordingEnded(Recorder& rec) {
    if (!rec.recordingActive || rec.encoderHandle == 0) return false;
    if (engine::IsEncoderActive(rec.encoderHandle)) return false;
    StopRecording(rec);
    return true;
}

void ToggleRecording(Recorder& rec, engine::Handle playStream, const RecordingSection& settings) {
    // A running recording makes the toggle a stop, even when playStream is 0.
    if (rec.recordingActive && rec.encoderHandle != 0) {
        StopRecording(rec);
        return;
    }
    if (playStream == 0) {
        Say(rec, "Nothing to record");
        return;
    }
    const std::filesystem::path folder = RecordingFolder(settings.path);
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);  // one level; a failure shows when opening

    const int format = settings.format;
    std::filesystem::path path = NextPath(rec, folder, settings, format);

    engine::ChannelInfo info;
    if (!engine::GetChannelInfo(playStream, &info)) {
        Say(rec, "Cannot get stream info");
        return;
    }

    engine::Handle encoder = 0;
    // The bitrate only feeds the MP3 and OGG option strings; FLAC and WAV get empty options.
    const std::string bitrate = std::to_string(settings.bitrate);
    const char* fallbackWarning = nullptr;
    switch (format) {
        case 1:
            encoder =
                Start(rec, playStream, engine::EncoderKind::kMp3, "--preset cbr " + bitrate, path);
            fallbackWarning = "MP3 encoding failed.\nFalling back to WAV format.";
            break;
        case 2:
            encoder =
                Start(rec, playStream, engine::EncoderKind::kOgg, "--bitrate " + bitrate, path);
            fallbackWarning = "OGG encoding failed.\nFalling back to WAV format.";
            break;
        case 3:
            encoder = Start(rec, playStream, engine::EncoderKind::kFlac, "", path);
            fallbackWarning = "FLAC encoding failed.\nFalling back to WAV format.";
            break;
        default:
            encoder = Start(rec, playStream, engine::EncoderKind::kWav, "", path);
            break;
    }
    // Only formats 1 to 3 set a warning, so a failed WAV start does not retry itself.
    if (encoder == 0 && fallbackWarning) {
        Warn(rec, fallbackWarning);
        path = NextPath(rec, folder, settings, 0);
        encoder = Start(rec, playStream, engine::EncoderKind::kWav, "", path);
    }
    if (encoder == 0) {
        // Read right after the last failed Start, which is the attempt this error number belongs
        // to.
        const int error = engine::LastError();
        if (rec.ui) {
            rec.ui->showMessage(
                WithNumber(Translate("Failed to start recording (error %d)"), error), kCaption,
                MessageIcon::kError);
        }
        return;
    }
    // Recording state changes only after an encoder actually started; every earlier return leaves
    // the Recorder untouched.
    rec.encoderHandle = encoder;
    rec.recordingActive = true;
    rec.file = path;
    Say(rec, "Recording started");
    Refresh(rec);
}

}  // namespace corvellum
