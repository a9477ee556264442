/*
 * Converts between stored hotkeys and a working table whose records carry ids taken from nextId,
 * and edits that table while keeping the registrar in step. nextId only ever increments, so ids
 * stay unique within a table even after removals.
 */
#include "options/hotkey_table.h"

namespace corvellum {

HotkeyTable MakeHotkeyTable(const StoredHotkeys& stored) {
    HotkeyTable table;
    table.enabled = stored.enabled;
    for (const StoredHotkey& h : stored.hotkeys) {
        table.records.push_back({table.nextId++, h.modifiers, h.key, h.action});
    }
    return table;
}

StoredHotkeys ToStoredHotkeys(const HotkeyTable& table) {
    StoredHotkeys stored;
    stored.enabled = table.enabled;
    for (const HotkeyRecord& r : table.records) {
        stored.hotkeys.push_back({r.modifiers, r.key, r.action});
    }
    return stored;
}

void AddHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, unsigned modifiers, unsigned key,
               int action) {
    table.records.push_back({table.nextId++, modifiers, key, action});
    registrar.unregisterAll(table);
    registrar.registerAll(table);
}

bool EditHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, int index, unsigned modifiers,
                unsigned key, int action) {
    if (index < 0 || index >= static_cast<int>(table.records.size())) return false;
    HotkeyRecord& record = table.records[static_cast<std::size_t>(index)];
    // The old combination is released before the record changes. unregisterOne goes by id, and the
    // id is kept.
    registrar.unregisterOne(record.id);
    record.modifiers = modifiers;
    record.key = key;
    record.action = action;
    // With hotkeys switched off, an edited record must stay unregistered like the others.
    if (table.enabled) registrar.registerOne(record);
    return true;
}

int RemoveHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, int index) {
    const int count = static_cast<int>(table.records.size());
    if (index < 0 || index >= count) return -1;
    registrar.unregisterOne(table.records[static_cast<std::size_t>(index)].id);
    table.records.erase(table.records.begin() + index);
    // Returns the index to select next: the same index, which now holds the following record, or
    // the new last record when the last one was removed. For example, removing index 2 of 3 gives
    // 1, and removing the only record gives -1.
    const int left = count - 1;
    if (left == 0) return -1;
    return index < left ? index : left - 1;
}

bool SetHotkeysEnabled(HotkeyTable& table, HotkeyRegistrar& registrar, bool enabled) {
    if (table.enabled == enabled) return false;
    // Released while the old flag is in force, so every record that was grabbed is let go.
    registrar.unregisterAll(table);
    table.enabled = enabled;
    registrar.registerAll(table);
    return true;
}

}  // namespace corvellum
