// The hotkey list operations and texts, and the layout audit's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "options/hotkey_actions.h"
#include "options/hotkey_table.h"
#include "options/layout_audit.h"

namespace corvellum {
namespace {

// Turns each registration call into a string so tests can compare the exact sequence.
struct RecordingRegistrar : HotkeyRegistrar {
    std::vector<std::string> calls;
    void registerAll(const HotkeyTable& t) override {
        calls.push_back(t.enabled ? "registerAll on" : "registerAll off");
    }
    void unregisterAll(const HotkeyTable&) override { calls.push_back("unregisterAll"); }
    void registerOne(const HotkeyRecord& r) override {
        calls.push_back("register " + std::to_string(r.id));
    }
    void unregisterOne(int id) override { calls.push_back("unregister " + std::to_string(id)); }
};

TEST(HotkeyText, NamesModifiersInFixedOrderAndKeys) {
    // The cases imply modifier bits Alt 1, Ctrl 2, Shift 4 and Win 8, always named in Ctrl, Alt,
    // Shift, Win order. A key with no name is written as hex, e.g. 0xE9.
    EXPECT_EQ(HotkeyText(6, 80), "Ctrl+Shift+P");
    EXPECT_EQ(HotkeyText(15, 0x74), "Ctrl+Alt+Shift+Win+F5");
    EXPECT_EQ(HotkeyText(1, 0x21), "Alt+Page Up");
    EXPECT_EQ(HotkeyText(2, 0xE9), "Ctrl+0xE9");
    EXPECT_EQ(HotkeyLine(6, 80, 5), "Ctrl+Shift+P - Next Track");
    // With 39 actions, index 38 is the last; index 39 is out of range and gets an empty name.
    EXPECT_EQ(HotkeyActionCount(), 39);
    EXPECT_EQ(HotkeyActions()[31].command, 252);
    EXPECT_EQ(HotkeyActionName(38), "Toggle Mute");
    EXPECT_EQ(HotkeyActionName(39), "");
}

TEST(HotkeyText, RefusesNoKeyAndNoModifier) {
    // A missing key is reported before the modifier check.
    EXPECT_EQ(HotkeyRefusal(2, 0), "Please enter a hotkey.");
    EXPECT_EQ(HotkeyRefusal(0, 'P'),
              "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).");
    // Win alone (8) is not enough; at least one of Ctrl, Alt or Shift is required.
    EXPECT_EQ(HotkeyRefusal(8, 'P'),
              "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).");
    EXPECT_EQ(HotkeyRefusal(4, 'P'), "");
}

TEST(HotkeyTable, ListOperationsKeepIdsAndRegistrations) {
    // Ids are assigned from 1 in list order, so the second record gets 2.
    HotkeyTable table = MakeHotkeyTable({true, {{6, 'P', 5}, {1, 'N', 0}}});
    ASSERT_EQ(table.records.size(), 2u);
    EXPECT_EQ(table.records[1].id, 2);
    RecordingRegistrar reg;

    // Adding re-registers the whole table: everything is unregistered, then registered again.
    AddHotkey(table, reg, 2, 'Q', 3);
    EXPECT_EQ(table.records.back().id, 3);
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"unregisterAll", "registerAll on"}));

    reg.calls.clear();
    // Editing row 0 unregisters and re-registers only its id 1, which keeps its id.
    ASSERT_TRUE(EditHotkey(table, reg, 0, 4, 'R', 7));
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"unregister 1", "register 1"}));
    EXPECT_EQ(table.records[0].key, unsigned('R'));
    // Row 3 does not exist, so the edit is refused.
    EXPECT_FALSE(EditHotkey(table, reg, 3, 4, 'R', 7));

    // Removing a middle line selects the same index, the last line selects the new last one.
    reg.calls.clear();
    // RemoveHotkey returns the row to select. From three rows, removing row 1 keeps 1; from two,
    // removing the last row gives 0; removing the only row gives -1.
    EXPECT_EQ(RemoveHotkey(table, reg, 1), 1);
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"unregister 2"}));
    EXPECT_EQ(RemoveHotkey(table, reg, 1), 0);
    EXPECT_EQ(RemoveHotkey(table, reg, 0), -1);
    EXPECT_TRUE(table.records.empty());
    AddHotkey(table, reg, 2, 'Z', 1);
    // Ids 1 to 3 were already handed out, so the new row gets 4.
    EXPECT_EQ(table.records.back().id, 4) << "ids are never reused within a run";

    const StoredHotkeys stored = ToStoredHotkeys(table);
    ASSERT_EQ(stored.hotkeys.size(), 1u);
    EXPECT_EQ(stored.hotkeys[0].key, unsigned('Z'));
}

TEST(HotkeyTable, DisabledHotkeysStayUnregisteredWhenEdited) {
    HotkeyTable table = MakeHotkeyTable({true, {{6, 'P', 5}}});
    RecordingRegistrar reg;
    // Setting the state it already has returns false and makes no calls.
    EXPECT_FALSE(SetHotkeysEnabled(table, reg, true));
    EXPECT_TRUE(reg.calls.empty());
    EXPECT_TRUE(SetHotkeysEnabled(table, reg, false));
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"unregisterAll", "registerAll off"}));
    reg.calls.clear();
    // While disabled, an edit only unregisters the old key and registers nothing.
    EditHotkey(table, reg, 0, 2, 'K', 1);
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"unregister 1"}));
}

TEST(LayoutAudit, TextsMarginsAndReport) {
    BuildStringTable();
    SetLanguage("en");
    // Single & mnemonic markers are dropped, && becomes &, and a trailing lone & is kept.
    EXPECT_EQ(DisplayText("Re&wind && pause&"), "Rewind & pause&");
    // Padding per kind over the text width: 2 px for static text, 18 for a checkbox, 10 for a
    // button.
    EXPECT_EQ(NeededWidth(AuditedKind::StaticText, 100), 102);
    EXPECT_EQ(NeededWidth(AuditedKind::CheckBox, 100), 118);
    EXPECT_EQ(NeededWidth(AuditedKind::Button, 100), 110);

    const std::string longText(61, 'x');
    // The 61-character text is cut to 57 characters plus "...", 60 in all, while the short one is
    // kept whole.
    const std::string report = AuditReportText(
        {{503, "Button", "Allow volume", 120, 90}, {1010, "Static", longText, 400, 300}});
    EXPECT_EQ(report,
              "Truncated controls:\n\n"
              "  [503] Button \u2014 \"Allow volume\" (needs 120 px, has 90 px)\n"
              "  [1010] Static \u2014 \"" +
                  std::string(57, 'x') + "...\" (needs 400 px, has 300 px)\n");
    SetLanguage("fr");
    // The heading is translated, and the blank line after it is kept even when no control is
    // listed.
    EXPECT_EQ(AuditReportText({}), Translate("Truncated controls:") + "\n\n");
    EXPECT_EQ(AuditReportText({}).rfind("Contr\u00f4les", 0), 0u)
        << "the heading follows the language";
    SetLanguage("en");
}

TEST(LayoutAudit, ReportGoesBesideTheSettingsWhenTheProgramFolderRefuses) {
    // A fixed folder under the temporary folder, cleared first so earlier runs leave nothing
    // behind.
    const auto base = std::filesystem::temp_directory_path() / "corvellum_audit_test";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "settings");
    const auto missing = base / "no-such-program-folder";

    // The program folder does not exist, so the report falls back to the settings folder.
    const auto saved = WriteAuditReport("report\n", missing, base / "settings");
    EXPECT_EQ(saved, base / "settings" / "layout_audit.txt");
    std::ifstream in(saved);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "report");
    EXPECT_EQ(AuditMessage("R", saved), "R\nReport saved to:\n" + saved.string());

    // When the program folder accepts the file, it is used before the settings folder.
    EXPECT_EQ(WriteAuditReport("r", base, base / "settings"), base / "layout_audit.txt");
    // When both folders fail, an empty path comes back, and AuditMessage then leaves out the
    // saved-to line.
    const auto none = WriteAuditReport("r", missing, missing);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(AuditMessage("R", none), "R");
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace corvellum
