// The short tones that stand in for a group of announcements when the user chose a sound over
// speech. Synthesised here, so no sound files ship; each group has its own pitch and shape so
// the ear tells them apart.
#pragma once

#include <vector>

#include "common/announcer.h"
#include "engine/engine.h"

namespace corvellum {

inline constexpr int kToneSampleRate = 44100;

// Interleaved stereo samples of the group's tone, peaking at `amplitude` (0..1), with short
// ramps at both ends so it never clicks. Empty for kOther.
std::vector<float> AnnouncementToneSamples(AnnouncementGroup group, int sampleRate,
                                           float amplitude);

// The level a tone plays at: `percent` of the music's own level, so a tone never shouts over
// quiet music nor vanishes under loud music.
float ToneAmplitude(int percent, float musicVolume);

// Plays one tone at a time on the output device, beside whatever plays; a new tone replaces
// the one still sounding. UI thread only; stop() before the output is freed.
class AnnouncementTonePlayer {
  public:
    AnnouncementTonePlayer() = default;
    ~AnnouncementTonePlayer();
    AnnouncementTonePlayer(const AnnouncementTonePlayer&) = delete;
    AnnouncementTonePlayer& operator=(const AnnouncementTonePlayer&) = delete;

    // False when the output refused the stream.
    bool play(AnnouncementGroup group, float amplitude);
    void stop();

  private:
    engine::Handle stream_ = 0;
};

}  // namespace corvellum
