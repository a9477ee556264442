// The notification-area icon the main window hides into: a double click restores the window,
// the context menu offers restore, the transport commands and exit. Every choice becomes a
// main-window command.
#pragma once

#include <wx/taskbar.h>

#include <functional>

namespace corvellum {

class TrayIcon final : public wxTaskBarIcon {
  public:
    explicit TrayIcon(std::function<void(int command)> post);
    // Adds the icon when it is not shown yet.
    void show();
    bool shown() const { return shown_; }
    void remove();

  protected:
    wxMenu* CreatePopupMenu() override;

  private:
    std::function<void(int)> post_;
    bool shown_ = false;
};

}  // namespace corvellum
