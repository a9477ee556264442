#include "platform/speech_dispatcher_kit.h"

#include <libspeechd.h>

#include <cstdlib>
#include <string>

#include "common/log.h"

namespace corvellum {

struct SpeechDispatcherKit::Connection {
    SPDConnection* spd = nullptr;
};

SpeechDispatcherKit::SpeechDispatcherKit() : connection_(std::make_unique<Connection>()) {}

SpeechDispatcherKit::~SpeechDispatcherKit() {
    disconnect();
}

bool SpeechDispatcherKit::connected() const {
    return connection_->spd != nullptr;
}

bool SpeechDispatcherKit::ensureConnected() {
    if (connected()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (triedOnce_ && now - lastAttempt_ < reconnectInterval_) return false;
    triedOnce_ = true;
    lastAttempt_ = now;

    char* error = nullptr;
    // The address comes from SPEECHD_ADDRESS when set, else the user's default socket; the
    // library starts the server there if the desktop has not.
    connection_->spd = spd_open2("corvellum", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection_->spd == nullptr) {
        // Logged once: a machine without a speech server would otherwise fill the log.
        if (!reportedFailure_) {
            LogWriteF("SPEECH", "speech-dispatcher not available (%s); speaking nothing",
                      error ? error : "no reason given");
            reportedFailure_ = true;
        }
        std::free(error);
        return false;
    }
    std::free(error);
    if (reportedFailure_) LogWrite("SPEECH", "Connected to speech-dispatcher");
    reportedFailure_ = false;
    return true;
}

void SpeechDispatcherKit::disconnect() {
    if (connection_->spd != nullptr) spd_close(connection_->spd);
    connection_->spd = nullptr;
}

bool SpeechDispatcherKit::say(std::string_view text, bool interrupt) {
    if (!ensureConnected()) return false;
    const std::string copy(text);
    // Cancel only our own messages: the screen reader's speech is left alone.
    if (interrupt) spd_cancel(connection_->spd);
    if (spd_say(connection_->spd, SPD_MESSAGE, copy.c_str()) < 0) {
        // The server went away; the next attempt reconnects (subject to the interval).
        disconnect();
        lastAttempt_ = std::chrono::steady_clock::now();
        return false;
    }
    return true;
}

bool SpeechDispatcherKit::stopSpeech() {
    if (!connected()) return false;
    return spd_cancel(connection_->spd) == 0;
}

}  // namespace corvellum
