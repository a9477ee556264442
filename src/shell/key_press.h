// A key press as the window layer sees it, and the key symbols the keyboard tables use.
#pragma once

#include <string>

namespace corvellum {

struct KeyPress {
    unsigned keycode = 0;  // X11 hardware keycode: the evdev code + 8
    unsigned keysym = 0;   // the key's unshifted symbol in the current layout (level 0)
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    // The label the current layout prints on the key, regardless of the modifiers held ("w" for
    // the key a US keyboard calls Z on AZERTY, "&" for its "1" key); may be empty.
    std::string layoutName;
};

// The PC set-1 scan code of the key: keycode - 8 is the evdev code, which equals it for the
// main block where every position key lives. 0 when the keycode is not a real one.
constexpr unsigned ScanCodeOf(const KeyPress& key) {
    return key.keycode >= 8 ? key.keycode - 8 : 0;
}

// The X11 keycode of a main-block key, for tests and the window layer.
constexpr unsigned KeycodeOfScanCode(unsigned scanCode) {
    return scanCode + 8;
}

// X11 key symbols (the values of X11/keysymdef.h). Printable ASCII keys use their character.
namespace keysym {
constexpr unsigned kSpace = 0x20;
constexpr unsigned kComma = 0x2c;
constexpr unsigned kMinus = 0x2d;
constexpr unsigned kPeriod = 0x2e;
constexpr unsigned kEqual = 0x3d;
constexpr unsigned kBackSpace = 0xff08;
constexpr unsigned kTab = 0xff09;
constexpr unsigned kReturn = 0xff0d;
constexpr unsigned kEscape = 0xff1b;
constexpr unsigned kHome = 0xff50;
constexpr unsigned kLeft = 0xff51;
constexpr unsigned kUp = 0xff52;
constexpr unsigned kRight = 0xff53;
constexpr unsigned kDown = 0xff54;
constexpr unsigned kPageUp = 0xff55;
constexpr unsigned kPageDown = 0xff56;
constexpr unsigned kEnd = 0xff57;
constexpr unsigned kInsert = 0xff63;
constexpr unsigned kDelete = 0xffff;
constexpr unsigned kF1 = 0xffbe;  // F1..F12 are consecutive
constexpr unsigned kF2 = 0xffbf;
constexpr unsigned kF3 = 0xffc0;
constexpr unsigned kF4 = 0xffc1;
constexpr unsigned kF11 = 0xffc8;
constexpr unsigned kF12 = 0xffc9;
constexpr unsigned Letter(char lower) {
    return static_cast<unsigned>(lower);
}
}  // namespace keysym

}  // namespace corvellum
