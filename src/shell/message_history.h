// The last announcements, kept so the user can hear again what was said while the screen reader
// was busy, and the speech kit decorator that feeds it. UI thread only: the announcer drains
// into the kit there, and the history keys and dialog read it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/speech_kit.h"

namespace corvellum {

struct HistoryEntry {
    std::string text;
    std::uint64_t atMs = 0;  // on the history's clock
};

class MessageHistory {
  public:
    static constexpr std::size_t kCapacity = 100;

    explicit MessageHistory(const Clock& clock) : clock_(clock) {}

    // Keeps the text with the time now, dropping the oldest past the capacity; empty texts are
    // not kept. Browsing starts again from the newest.
    void add(std::string_view text);

    // Oldest first.
    const std::deque<HistoryEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // The newest text as it was said, "No messages" when there is none.
    std::string last() const;
    // One step older or newer, said with its age ("2 minutes ago: Volume 80%"); at either end the
    // entry there is said again after "No older messages" or "No newer messages".
    std::string back();
    std::string forward();
    // The text browsing stands on (the newest until back is used); empty when there is none.
    std::string current() const;
    // Index into entries() of the browsed entry; -1 when empty.
    int currentIndex() const;

    // "age: text" for an entry, with the age measured now.
    std::string withAge(const HistoryEntry& entry) const;

  private:
    std::string step(int direction);

    const Clock& clock_;
    std::deque<HistoryEntry> entries_;
    std::size_t fromNewest_ = 0;  // 0 = the newest entry
};

// "just now", "N seconds ago", "N minutes ago", "N hours ago", translated.
std::string MessageAgeText(std::uint64_t ageMs);

// Records every utterance the announcer hands over, then passes it on. replay speaks a text
// from the history without recording it again, so browsing does not rewrite what it browses.
class HistorySpeechKit final : public SpeechKit {
  public:
    HistorySpeechKit(SpeechKit& inner, const Clock& clock) : inner_(inner), history_(clock) {}

    bool say(std::string_view text, bool interrupt) override;
    bool stopSpeech() override { return inner_.stopSpeech(); }

    bool replay(std::string_view text);
    MessageHistory& history() { return history_; }

  private:
    SpeechKit& inner_;
    MessageHistory history_;
};

}  // namespace corvellum
