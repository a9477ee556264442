// What a firing or ending scheduled event asks of the player. The player implements it; the
// scheduler's rules are tested with a fake.
#pragma once

#include <string>

namespace corvellum {

class SchedulerActions {
  public:
    virtual ~SchedulerActions() = default;

    // The playlist becomes the one entry and entry 0 plays, started.
    virtual void replaceAndPlay(const std::string& entry) = 0;
    // The player's mute flag, the one the mute command flips.
    virtual void setMuted(bool muted) = 0;
    virtual void stopPlayback() = 0;
    virtual bool isRecording() const = 0;
    // Starts a recording of what plays, or stops the one that runs.
    virtual void toggleRecording() = 0;
};

}  // namespace corvellum
