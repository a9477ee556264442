// The one-key summary of what the player is doing, and the spelled-out path a second press
// gives. Pure text building: the window gathers the inputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

enum class WhereState { kStopped, kPlaying, kPaused };

struct WhereAmIInputs {
    WhereState state = WhereState::kStopped;
    std::string title;  // the title, or "station - song"; empty when nothing is open
    double elapsed = 0;
    double total = 0;  // 0 when unknown
    bool live = false;
    int track = 0;  // 1-based; 0 when there is no playlist entry
    int trackCount = 0;
    std::string chapter;     // the chapter's name; empty when none
    float tempoPercent = 0;  // 0 is neutral
    float pitchSemitones = 0;
    float rate = 1.0f;
    std::vector<std::string> effectsOn;  // names as the effect keys say them
    bool recording = false;
    int sleepMinutes = -1;  // minutes left, rounded up; -1 when no timed sleep is set
    bool sleepAtTrackEnd = false;
};

// Only the parts that apply, in a fixed order, joined by ", ":
// state, title, "elapsed of total" or "live", "track N of M", chapter, tempo, pitch, rate,
// effects, "recording", sleep timer.
std::string WhereAmIText(const WhereAmIInputs& in);

// The text one character at a time, separated by spaces, with spaces and path punctuation
// named ("slash", "dot"...).
std::string SpelledOut(std::string_view text);

// A second press within a second of the first asks for the path instead of the summary.
class DoublePress {
  public:
    static constexpr std::uint64_t kWindowMs = 1000;
    // True when this press is the second of a pair; the pair is then used up.
    bool press(std::uint64_t nowMs);

  private:
    bool armed_ = false;
    std::uint64_t lastMs_ = 0;
};

}  // namespace corvellum
