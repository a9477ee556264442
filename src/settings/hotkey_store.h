// The stored list of user hotkeys: section Hotkeys of Corvellum.ini.
#pragma once

#include <filesystem>
#include <vector>

#include "settings/ini_document.h"

namespace corvellum {

inline constexpr int kHotkeyActionCount = 39;

struct StoredHotkey {
    unsigned modifiers = 0;  // 1 Alt, 2 Ctrl, 4 Shift, 8 Super
    unsigned key = 0;        // virtual-key code
    int action = 0;          // index into the action table, 0..38
};

struct StoredHotkeys {
    bool enabled = true;
    std::vector<StoredHotkey> hotkeys;
};

// Entries that are not three numbers "modifiers,key,action" or whose action lies outside
// 0..38 are skipped.
StoredHotkeys ReadHotkeys(const IniDocument& doc);
// Enabled, Count, then Hotkey0.. in order; stale entries beyond the new count are removed.
void WriteHotkeys(IniDocument& doc, const StoredHotkeys& hotkeys);

StoredHotkeys LoadHotkeys(const std::filesystem::path& file);
bool SaveHotkeys(const std::filesystem::path& file, const StoredHotkeys& hotkeys);

}  // namespace corvellum
