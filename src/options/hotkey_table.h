// The user's global hotkeys as the running program holds them: each record carries the id it is
// registered under, given in creation order from 1 and never reused within a run.
#pragma once

#include <string>
#include <vector>

#include "settings/hotkey_store.h"

namespace corvellum {

struct HotkeyRecord {
    int id = 0;
    unsigned modifiers = 0;
    unsigned key = 0;
    int action = 0;
};

struct HotkeyTable {
    bool enabled = true;
    std::vector<HotkeyRecord> records;
    int nextId = 1;
};

// Grabbing and releasing combinations system-wide. Failures (a combination another program
// holds) are silent: the hotkey simply does not work.
class HotkeyRegistrar {
  public:
    virtual ~HotkeyRegistrar() = default;
    // The media keys always; the records only while the table is enabled.
    virtual void registerAll(const HotkeyTable& table) = 0;
    virtual void unregisterAll(const HotkeyTable& table) = 0;
    virtual void registerOne(const HotkeyRecord& record) = 0;
    virtual void unregisterOne(int id) = 0;
    // Why global hotkeys cannot work on this desktop, translated; empty when they can.
    virtual std::string unavailableReason() const { return {}; }
};

// Ids are given afresh in load order.
HotkeyTable MakeHotkeyTable(const StoredHotkeys& stored);
StoredHotkeys ToStoredHotkeys(const HotkeyTable& table);

// The Options list operations. Each leaves the registrations matching the table; the caller
// saves the hotkey section afterwards.
void AddHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, unsigned modifiers, unsigned key,
               int action);
// False for an index outside the list.
bool EditHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, int index, unsigned modifiers,
                unsigned key, int action);
// The line to select afterwards: the same index, or the last line; -1 when the list is now empty
// or the index was outside it (nothing removed).
int RemoveHotkey(HotkeyTable& table, HotkeyRegistrar& registrar, int index);
// False when the flag already had that value (nothing done).
bool SetHotkeysEnabled(HotkeyTable& table, HotkeyRegistrar& registrar, bool enabled);

}  // namespace corvellum
