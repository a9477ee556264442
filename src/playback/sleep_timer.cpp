#include "playback/sleep_timer.h"

#include <algorithm>
#include <cstdio>

#include "i18n/translate.h"

namespace corvellum {

namespace {

// Minutes of each timed choice; the entry after the last is "end of track".
constexpr int kMinutes[] = {0, 15, 30, 45, 60, 90};
constexpr int kTimedCount = static_cast<int>(std::size(kMinutes));
constexpr int kEndOfTrack = kTimedCount;

}  // namespace

std::string SleepTimer::cycle() {
    choice_ = (choice_ + 1) % (kTimedCount + 1);
    fading_ = false;
    if (choice_ == 0) return TranslateUtf8("Sleep timer off");
    if (choice_ == kEndOfTrack) return TranslateUtf8("Sleep at end of track");
    deadlineMs_ = clock_.nowMs() + static_cast<std::uint64_t>(kMinutes[choice_]) * 60'000;
    char text[128];
    std::snprintf(text, sizeof text, Translate("Sleep in %d minutes").c_str(), kMinutes[choice_]);
    return text;
}

void SleepTimer::cancel() {
    choice_ = 0;
    fading_ = false;
}

bool SleepTimer::atEndOfTrack() const {
    return choice_ == kEndOfTrack;
}

int SleepTimer::minutesLeft() const {
    if (choice_ == 0 || choice_ == kEndOfTrack) return -1;
    const std::uint64_t now = clock_.nowMs();
    if (now >= deadlineMs_) return 0;
    return static_cast<int>((deadlineMs_ - now + 59'999) / 60'000);
}

SleepTimer::Step SleepTimer::tick(double trackRemainingSeconds, bool trackChanged) {
    Step step;
    if (choice_ == 0) return step;
    const std::uint64_t now = clock_.nowMs();
    if (choice_ == kEndOfTrack) {
        if (trackChanged) {
            cancel();
            step.pause = true;
            return step;
        }
        if (trackRemainingSeconds < 0) return step;
        // The deadline follows the track, so a seek or a tempo change moves it along.
        deadlineMs_ = now + static_cast<std::uint64_t>(trackRemainingSeconds * 1000.0);
    }
    if (now >= deadlineMs_ || (choice_ == kEndOfTrack && trackRemainingSeconds < 0.3)) {
        cancel();
        step.volume = 0.0f;
        step.pause = true;
        return step;
    }
    const std::uint64_t left = deadlineMs_ - now;
    fading_ = left <= kFadeMs;
    if (fading_) step.volume = static_cast<float>(left) / static_cast<float>(kFadeMs);
    return step;
}

bool SleepTimer::extend() {
    if (!fading_ || choice_ == 0) return false;
    // An end-of-track sleep that is extended becomes a timed one from the track's end.
    if (choice_ == kEndOfTrack) choice_ = 1;
    deadlineMs_ += kExtendMs;
    fading_ = false;
    return true;
}

}  // namespace corvellum
