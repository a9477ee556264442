// What the rest of the program calls to say something to the user. Any thread may announce;
// the implementation decides when and on which thread the text reaches the speech kit.
#pragma once

#include <string>
#include <string_view>

#include "common/utf.h"

namespace corvellum {

// The groups of announcements the user may hear as speech, as a short tone, or not at all.
// Anything not marked is kOther and always spoken.
enum class AnnouncementGroup : int {
    kOther = 0,
    kTransport,
    kVolumeAndEffects,
    kTrackChanges,
    kStreamTitles,
    kDownloads,  // downloads and progress
};
inline constexpr int kAnnouncementGroupCount = 6;

// Marks what this thread announces while the scope lives as belonging to a group. The mark
// travels with each text through the queue, so callers keep calling announce() as before.
class AnnouncementGroupScope {
  public:
    explicit AnnouncementGroupScope(AnnouncementGroup group) : previous_(current_) {
        current_ = group;
    }
    ~AnnouncementGroupScope() { current_ = previous_; }
    AnnouncementGroupScope(const AnnouncementGroupScope&) = delete;
    AnnouncementGroupScope& operator=(const AnnouncementGroupScope&) = delete;

    static AnnouncementGroup current() { return current_; }

  private:
    AnnouncementGroup previous_;
    static inline thread_local AnnouncementGroup current_ = AnnouncementGroup::kOther;
};

class Announcer {
  public:
    virtual ~Announcer() = default;

    // UTF-8 text. Every announcement in the program passes interrupt = true.
    virtual void announce(std::string_view text, bool interrupt) = 0;

    // Texts built from UTF-16 data (file names, dialog contents) arrive here.
    void announce(std::u16string_view text, bool interrupt) {
        announce(std::string_view(Utf16ToUtf8(text)), interrupt);
    }
    void announce(const std::string& text, bool interrupt) {
        announce(std::string_view(text), interrupt);
    }
    void announce(const char* text, bool interrupt) {
        announce(std::string_view(text ? text : ""), interrupt);
    }
};

}  // namespace corvellum
