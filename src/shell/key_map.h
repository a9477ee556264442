// From a key press to what the player does: a command id to post, or, in keyboard-help mode, the
// sentence that describes the key.
#pragma once

#include <string>

#include "shell/key_press.h"

namespace corvellum {

// The command of the first accelerator entry the key matches; 0 when none does.
int AcceleratorCommand(const KeyPress& key);
// The command of a position key pressed with none of Ctrl, Shift and Alt; 0 otherwise.
int PositionKeyCommand(const KeyPress& key);

// A key's name from its symbol: named keys ("Space", "Left", "F12") through the string table,
// printable keys as their upper-case character; empty when the symbol has no name.
std::string KeyNameBySymbol(unsigned keysym);
// A key's name from its label in the current layout (ASCII letters in upper case); for keys
// without a label, the name by symbol.
std::string KeyNameByPosition(const KeyPress& key);

// The sentence keyboard-help mode speaks for a key: "[modifiers]name : help text", or
// "... : no action assigned".
std::string DescribeKey(const KeyPress& key);

struct KeyContext {
    bool keyboardHelp = false;
    bool videoActive = false;
    bool fullscreen = false;
    // An open is still connecting: Escape abandons it, as Stop does.
    bool opening = false;
};

// Either a command to post or a sentence to announce; both empty when the key is passed on.
struct KeyOutcome {
    int command = 0;
    std::string speak;
};

// The whole path of a key: the accelerator table (skipped in keyboard-help mode except for
// F12), then the window's own handling: help sentences, leaving full screen, position keys.
KeyOutcome ResolveKey(const KeyPress& key, const KeyContext& context);

// Keyboard-help mode, toggled by F12 (command 123).
class KeyboardHelpMode {
  public:
    bool on() const { return on_; }
    // Flips the mode; returns the announcement, "Keyboard help on" or "Keyboard help off".
    std::string toggle();

  private:
    bool on_ = false;
};

}  // namespace corvellum
