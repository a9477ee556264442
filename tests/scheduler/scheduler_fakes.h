// A player, an end timer and a speech output that write down what the scheduler asks of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/announcer.h"
#include "common/clock.h"
#include "scheduler/scheduler_actions.h"

namespace corvellum::test {

// Writes each player request into calls as text, in order, so tests can compare whole call
// sequences. Setting recording beforehand stands for a recording that is already running.
class FakePlayer : public SchedulerActions {
  public:
    void replaceAndPlay(const std::string& entry) override { calls.push_back("play " + entry); }
    void setMuted(bool m) override {
        muted = m;
        calls.push_back(m ? "mute" : "unmute");
    }
    void stopPlayback() override { calls.push_back("stop"); }
    bool isRecording() const override { return recording; }
    // Flips the flag as a real toggle would, so a toggle while recording is logged as a stop.
    void toggleRecording() override {
        recording = !recording;
        calls.push_back(recording ? "record" : "stop recording");
    }

    std::vector<std::string> calls;
    bool recording = false;
    bool muted = false;
};

class FakeTimer : public OneShotTimer {
  public:
    // Keeps each requested delay in milliseconds; stops are only counted.
    void start(int ms) override { starts.push_back(ms); }
    void stop() override { ++stops; }

    std::vector<int> starts;
    int stops = 0;
};

class RecordingAnnouncer : public Announcer {
  public:
    using Announcer::announce;
    void announce(std::string_view text, bool interrupt) override {
        said.emplace_back(text);
        // Stays true only while every announcement has asked to interrupt; a single
        // non-interrupting call clears it for good.
        interrupts = interrupts && interrupt;
    }

    std::vector<std::string> said;
    bool interrupts = true;
};

}  // namespace corvellum::test
