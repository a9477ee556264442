// Announcements shown to the screen reader: each one a small object of the notification role
// inside the status bar, made showing once. Orca speaks such an object with the user's voice,
// flashes it on the braille display and keeps it in its list of notifications; inside a status
// bar it says the text alone, without the role's name.
#pragma once

#include <wx/toplevel.h>
#include <wx/window.h>

#include <deque>
#include <string_view>

#include "common/clock.h"
#include "common/screen_reader.h"
#include "platform/atspi_listeners.h"
#include "shell/notice_hold.h"
#include "ui/wx_one_shot_timer.h"

namespace corvellum {

class ScreenReaderNotices final : public ScreenReaderChannel {
  public:
    // The notices live in statusBar, a child of window, and go with it.
    ScreenReaderNotices(wxTopLevelWindow* window, wxWindow* statusBar);
    ~ScreenReaderNotices() override;
    ScreenReaderNotices(const ScreenReaderNotices&) = delete;
    ScreenReaderNotices& operator=(const ScreenReaderNotices&) = delete;

    bool running() override { return probe_.listening(); }
    bool present(std::string_view text) override;

  private:
    static void OnStatusBarMapped(void* widget, void* self);
    bool onScreen() const;
    void show(std::string_view text);
    void release();

    wxTopLevelWindow* window_;
    wxWindow* statusBar_;
    // Each notice keeps its text until it is destroyed, so a screen reader that reads an
    // object late still reads what was shown with it, never a later text.
    std::deque<wxWindow*> notices_;
    SteadyClock clock_;
    NoticeHold hold_;
    WxOneShotTimer releaseTimer_{[this] { release(); }};
    AtspiScreenReaderProbe probe_;
};

}  // namespace corvellum
