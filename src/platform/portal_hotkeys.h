// System-wide hotkeys through the desktop portal's GlobalShortcuts interface, which is how a
// Wayland desktop lets a program have them (key grabs are an X11 thing). The program proposes
// its shortcuts with a preferred trigger; the desktop may ask the user, and tells the program
// when one is pressed. Everything runs on the thread whose GLib main context was the thread
// default when start() ran (the UI thread in the program).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvellum {

// The trigger in the freedesktop.org shortcut notation the portal takes: the modifiers
// (1 Alt, 2 Ctrl, 4 Shift, 8 Super) as "CTRL+ALT+SHIFT+LOGO+" in that order, then the key's
// keysym name ("CTRL+SHIFT+p", "ALT+F5"). Empty when the virtual key has no keysym.
std::string PortalTrigger(unsigned modifiers, unsigned virtualKey);

struct PortalShortcut {
    int id = 0;        // the hotkey id Activated reports
    std::string name;  // the shortcut's id on the portal, stable across runs
    std::string description;
    std::string trigger;  // PortalTrigger
};

class PortalHotkeys {
  public:
    explicit PortalHotkeys(std::function<void(int id)> onActivated);
    ~PortalHotkeys();  // the session ends with the connection
    PortalHotkeys(const PortalHotkeys&) = delete;
    PortalHotkeys& operator=(const PortalHotkeys&) = delete;

    // Connects to the session bus and asks, without waiting, whether the portal offers
    // GlobalShortcuts; `probed` runs with the answer from the main loop. False at once without
    // a session bus (`probed` never runs then).
    bool start(std::function<void(bool available)> probed);
    bool available() const;

    // Replaces the bound set: the old session closes and, unless the list is empty, a new one
    // is created and the shortcuts bound to it. Names repeated in the list are bound once.
    void bind(std::vector<PortalShortcut> shortcuts);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvellum
