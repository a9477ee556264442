// What a global hotkey can do, and how a key combination is written for the user.
#pragma once

#include <string>

namespace corvellum {

// Modifier flags of a stored hotkey.
inline constexpr unsigned kModAlt = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModShift = 4;
inline constexpr unsigned kModSuper = 8;

struct HotkeyAction {
    int command;       // the main window command it posts
    const char* name;  // fixed English text, shown in the action list
};

// 39 actions; index = the stored action number.
const HotkeyAction* HotkeyActions();
int HotkeyActionCount();
// The action's name; empty for an index outside the table.
std::string HotkeyActionName(int action);

// The name of a virtual-key code ("P", "F5", "Page Up"), or "0x%02X" when the key has none.
std::string KeyName(unsigned key);
// "Ctrl+", "Alt+", "Shift+", "Win+" as set, then the key name.
std::string HotkeyText(unsigned modifiers, unsigned key);
// A line of the Options hotkey list: hotkey text, " - ", action name.
std::string HotkeyLine(unsigned modifiers, unsigned key, int action);

// Why the Assign Global Hotkey dialog refuses a combination (fixed English text), or empty when
// it takes it. Only Ctrl, Alt and Shift count as modifiers there.
std::string HotkeyRefusal(unsigned modifiers, unsigned key);

}  // namespace corvellum
