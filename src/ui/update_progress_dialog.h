// The "Downloading Update" dialog: a gauge, the status line, Cancel. Modeless, so the player
// keeps working while the program's update downloads. P speaks the status line.
#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

#include "common/announcer.h"
#include "updates/update_flow.h"

class wxGauge;
class wxStaticText;

namespace corvellum {

class WxUpdateProgress final : public DownloadProgressView {
  public:
    WxUpdateProgress(wxWindow* owner, Announcer& announcer)
        : owner_(owner), announcer_(announcer) {}
    ~WxUpdateProgress() override { close(); }

    bool open(std::function<void()> cancel) override;
    void show(int percent, const std::string& status) override;
    void close() override;

  private:
    void requestCancel();

    wxWindow* owner_;
    Announcer& announcer_;
    // The owner destroys the dialog with itself; the weak reference notices.
    wxWeakRef<wxDialog> dialog_;
    wxGauge* gauge_ = nullptr;
    wxStaticText* status_ = nullptr;
    std::string statusText_;
    std::function<void()> cancel_;
};

}  // namespace corvellum
