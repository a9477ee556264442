/*
 * Keeps the last 100 announcements, each with the clock time it was added, and lets the user step
 * through them, hearing each with its age. HistorySpeechKit records every text said through it
 * before passing it on, while replay speaks a browsed text again without recording it.
 */
#include "shell/message_history.h"

#include <cstdio>

#include "i18n/translate.h"

namespace corvellum {

namespace {

// A count of 1 takes the singular key, and any other count fills the %d of the translated plural
// pattern.
std::string Counted(const char* one, const char* many, std::uint64_t count) {
    if (count == 1) return TranslateUtf8(one);
    char text[128];
    std::snprintf(text, sizeof text, Translate(many).c_str(), static_cast<int>(count));
    return text;
}

}  // namespace

// Units are truncated: 5000 ms reads "5 seconds ago", 150000 ms reads "2 minutes ago", and hours
// never become days.
std::string MessageAgeText(std::uint64_t ageMs) {
    const std::uint64_t seconds = ageMs / 1000;
    if (seconds < 5) return TranslateUtf8("just now");
    if (seconds < 60) return Counted("1 second ago", "%d seconds ago", seconds);
    if (seconds < 3600) return Counted("1 minute ago", "%d minutes ago", seconds / 60);
    return Counted("1 hour ago", "%d hours ago", seconds / 3600);
}

void MessageHistory::add(std::string_view text) {
    if (text.empty()) return;
    entries_.push_back({std::string(text), clock_.nowMs()});
    while (entries_.size() > kCapacity) entries_.pop_front();
    // Adding sends browsing back to the newest entry, which also keeps the offset inside the deque
    // once the oldest entry is dropped.
    fromNewest_ = 0;
}

std::string MessageHistory::last() const {
    if (entries_.empty()) return TranslateUtf8("No messages");
    return entries_.back().text;
}

std::string MessageHistory::back() {
    return step(+1);
}

std::string MessageHistory::forward() {
    return step(-1);
}

std::string MessageHistory::step(int direction) {
    if (entries_.empty()) return TranslateUtf8("No messages");
    std::string prefix;
    // With 3 entries, offset 2 is index 0, the oldest. Another back stays there and says that
    // entry again after the prefix.
    if (direction > 0 && fromNewest_ + 1 >= entries_.size()) {
        prefix = Translate("No older messages") + ", ";
    } else if (direction < 0 && fromNewest_ == 0) {
        prefix = Translate("No newer messages") + ", ";
    } else if (direction > 0) {
        ++fromNewest_;
    } else {
        --fromNewest_;
    }
    return prefix + withAge(entries_[entries_.size() - 1 - fromNewest_]);
}

std::string MessageHistory::current() const {
    if (entries_.empty()) return {};
    return entries_[entries_.size() - 1 - fromNewest_].text;
}

int MessageHistory::currentIndex() const {
    if (entries_.empty()) return -1;
    return static_cast<int>(entries_.size() - 1 - fromNewest_);
}

std::string MessageHistory::withAge(const HistoryEntry& entry) const {
    const std::uint64_t now = clock_.nowMs();
    // Clamped to zero, so an entry stamped after the clock's current reading is said as "just
    // now".
    const std::uint64_t age = now > entry.atMs ? now - entry.atMs : 0;
    // French puts a space before the colon, so the separator is a translated pattern.
    std::string line = Translate("%s: %s");
    const std::size_t first = line.find("%s");
    if (first == std::string::npos) return MessageAgeText(age) + ": " + entry.text;
    line.replace(first, 2, MessageAgeText(age));
    // The search starts after the inserted age, so a "%s" inside the age text never takes the
    // entry text's place.
    const std::size_t second = line.find("%s", first + MessageAgeText(age).size());
    if (second != std::string::npos) line.replace(second, 2, entry.text);
    return line;
}

bool HistorySpeechKit::say(std::string_view text, bool interrupt) {
    history_.add(text);
    return inner_.say(text, interrupt);
}

bool HistorySpeechKit::replay(std::string_view text) {
    if (text.empty()) return false;
    // Current speech is cut first, so the replayed entry is heard at once.
    inner_.stopSpeech();
    return inner_.say(text, true);
}

}  // namespace corvellum
