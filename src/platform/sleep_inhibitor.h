// Keeps the machine awake while audio plays: a systemd-logind "sleep" inhibitor lock on the
// system bus, held from play until pause or stop. Without logind (or a system bus) it does
// nothing, silently.
#pragma once

#include <memory>

namespace corvellum {

class SleepInhibitor {
  public:
    SleepInhibitor();
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Takes the lock when playing turns true, lets it go when it turns false. The request runs
    // asynchronously on the calling thread's GLib main context; cheap to call on every refresh.
    void setPlaying(bool playing);
    // A lock descriptor is held now.
    bool held() const;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvellum
