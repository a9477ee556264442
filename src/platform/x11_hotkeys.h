// System-wide hotkeys as key grabs on the X11 root window, on a display connection of their
// own, so that they work while another program has the focus. Without an X display the
// hotkeys are simply not available.
#pragma once

#include <memory>
#include <vector>

namespace corvellum {

class X11Hotkeys {
  public:
    X11Hotkeys();  // opens $DISPLAY; available() tells whether that worked
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    bool available() const;
    // The connection's descriptor, to watch from the UI loop; -1 when not available.
    int fileDescriptor() const;

    // Grabs modifiers (1 Alt, 2 Ctrl, 4 Shift, 8 Super) + the virtual key under id, in every
    // Caps Lock and Num Lock state. False when the key has no symbol here, or another program
    // holds the combination (then nothing of it stays grabbed).
    bool grab(int id, unsigned modifiers, unsigned virtualKey);
    void ungrab(int id);
    void ungrabAll();

    // Reads what arrived and returns the ids of the hotkeys pressed since the last call.
    std::vector<int> takePressed();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvellum
