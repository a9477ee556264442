// The keyboard map as data: the accelerator table, the position keys and the help table.
#pragma once

#include <span>

#include "shell/key_press.h"

namespace corvellum {

// A key of the accelerator and help tables. The top-row digits are matched by position (their
// scan code), as on every layout they are the "1".."0" keys even where the unshifted symbol is
// "&" or "é"; every other key is matched by its symbol in the current layout. The modifiers
// must equal the ones held.
struct KeySpec {
    unsigned keysym = 0;
    unsigned scanCode = 0;  // non-zero: match by position instead of symbol
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct AcceleratorEntry {
    KeySpec key;
    int command = 0;
};

// Single keys without modifiers, matched by their position on a US keyboard.
struct PositionKeyEntry {
    unsigned scanCode = 0;
    int command = 0;
    const char* help = "";  // string-table key
};

struct HelpEntry {
    KeySpec key;
    const char* help = "";  // string-table key
};

// Searched in order; the first match wins.
std::span<const AcceleratorEntry> AcceleratorTable();
std::span<const PositionKeyEntry> PositionKeyTable();
std::span<const HelpEntry> HelpTable();

bool KeyMatches(const KeySpec& spec, const KeyPress& key);

// The symbol with letters folded to lower case, so "O" and "o" are the same key.
unsigned NormalizedKeysym(unsigned keysym);

}  // namespace corvellum
