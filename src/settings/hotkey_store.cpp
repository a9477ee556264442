/*
 * Converts section Hotkeys to and from StoredHotkeys. Each entry is a numbered key HotkeyN whose
 * value is "modifiers,key,action". LoadHotkeys and SaveHotkeys wrap the document functions with
 * whole-file loading and a locked read-edit-write update.
 */
#include "settings/hotkey_store.h"

#include <cstdio>
#include <limits>

#include "settings/ini_file.h"
#include "settings/profile_values.h"

namespace corvellum {

namespace {

constexpr const char* kSection = "Hotkeys";
constexpr std::size_t kEntryBuffer = 64;

std::string KeyFor(int i) {
    return "Hotkey" + std::to_string(i);
}

}  // namespace

StoredHotkeys ReadHotkeys(const IniDocument& doc) {
    StoredHotkeys out;
    out.enabled = ReadProfileBool(doc, kSection, "Enabled", true);
    std::int32_t count = ReadProfileInt(doc, kSection, "Count", 0);
    for (const auto& [index, value] : NumberedEntries(doc, kSection, "Hotkey", count)) {
        std::string text = CutProfileString(value, kEntryBuffer);
        StoredHotkey h;
        // A malformed entry is dropped on its own. For example, "2,65" yields two fields and is
        // skipped, while later entries still load.
        if (std::sscanf(text.c_str(), "%u,%u,%d", &h.modifiers, &h.key, &h.action) != 3) continue;
        if (h.action < 0 || h.action >= kHotkeyActionCount) continue;
        out.hotkeys.push_back(h);
    }
    return out;
}

void WriteHotkeys(IniDocument& doc, const StoredHotkeys& hotkeys) {
    // Taken before the new entries are written, with the count limit at its maximum, so the final
    // loop can find old indexes beyond the new size.
    auto old = NumberedEntries(doc, kSection, "Hotkey", std::numeric_limits<std::int32_t>::max());
    WriteProfileBool(doc, kSection, "Enabled", hotkeys.enabled);
    WriteProfileInt(doc, kSection, "Count", static_cast<std::int64_t>(hotkeys.hotkeys.size()));
    for (std::size_t i = 0; i < hotkeys.hotkeys.size(); ++i) {
        const StoredHotkey& h = hotkeys.hotkeys[i];
        // Entries are renumbered from 0 in vector order, so entries skipped on reading leave no
        // gaps.
        doc.set(kSection, KeyFor(static_cast<int>(i)),
                std::to_string(h.modifiers) + "," + std::to_string(h.key) + "," +
                    std::to_string(h.action));
    }
    // Example: old Hotkey0..4 and two new hotkeys leave Hotkey0 and Hotkey1 rewritten and
    // Hotkey2..4 erased.
    for (const auto& entry : old) {
        if (entry.first >= static_cast<int>(hotkeys.hotkeys.size()))
            doc.erase(kSection, KeyFor(entry.first));
    }
}

StoredHotkeys LoadHotkeys(const std::filesystem::path& file) {
    return ReadHotkeys(LoadIniFile(file));
}

bool SaveHotkeys(const std::filesystem::path& file, const StoredHotkeys& hotkeys) {
    return UpdateIniFile(file, [&](IniDocument& doc) { WriteHotkeys(doc, hotkeys); });
}

}  // namespace corvellum
