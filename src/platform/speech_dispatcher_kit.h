// Speech through speech-dispatcher, the speech server the Linux screen reader (Orca) uses too.
// One connection, client name "corvellum". Messages go at the "message" priority, the one the
// screen reader uses, never "important", which would silence the screen reader.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "common/speech_kit.h"

namespace corvellum {

class SpeechDispatcherKit final : public SpeechKit {
  public:
    SpeechDispatcherKit();
    ~SpeechDispatcherKit() override;
    SpeechDispatcherKit(const SpeechDispatcherKit&) = delete;
    SpeechDispatcherKit& operator=(const SpeechDispatcherKit&) = delete;

    // Connects on first use; with no server the player stays silent. After a failure it tries
    // again at most once every reconnectInterval, so a missing server never costs the UI thread
    // a connection attempt per announcement.
    bool say(std::string_view text, bool interrupt) override;
    bool stopSpeech() override;

    bool connected() const;
    void setReconnectInterval(std::chrono::milliseconds interval) { reconnectInterval_ = interval; }

  private:
    bool ensureConnected();
    void disconnect();

    struct Connection;  // keeps libspeechd's header out of ours
    std::unique_ptr<Connection> connection_;
    bool triedOnce_ = false;
    bool reportedFailure_ = false;
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::chrono::milliseconds reconnectInterval_{std::chrono::seconds(30)};
};

}  // namespace corvellum
