// The notification-area icon the main window hides into: a double click restores the window,
// the context menu offers restore, the transport commands and exit. Every choice becomes a
// main-window command. Where a StatusNotifierItem host runs (most desktops today) the icon is a
// StatusNotifierItem with the same menu; the old XEmbed icon only where none does.
#pragma once

#include <wx/taskbar.h>

#include <functional>
#include <memory>

typedef struct _AppIndicator AppIndicator;

namespace corvellum {

class TrayIcon final : public wxTaskBarIcon {
  public:
    explicit TrayIcon(std::function<void(int command)> post);
    ~TrayIcon() override;
    // Adds the icon when it is not shown yet.
    void show();
    bool shown() const { return shown_; }
    void remove();

  protected:
    wxMenu* CreatePopupMenu() override;

  private:
    std::function<void(int)> post_;
    bool shown_ = false;
    AppIndicator* indicator_ = nullptr;
    std::unique_ptr<wxMenu> indicatorMenu_;  // the menu the StatusNotifierItem shows
};

}  // namespace corvellum
