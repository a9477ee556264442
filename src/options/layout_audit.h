// The layout audit of the Options dialog: which labels and check boxes are narrower than their
// text in the interface language, and the report the Help menu shows and saves.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

enum class AuditedKind { StaticText, CheckBox, Button };

struct AuditedControl {
    int id = 0;
    std::string className;  // "Static" or "Button"
    std::string text;       // as shown, mnemonic removed
    int needed = 0;
    int actual = 0;
};

// "&&" becomes "&", a single "&" before another character is dropped.
std::string DisplayText(std::string_view label);
// Text width plus the room the control's own decoration takes.
int NeededWidth(AuditedKind kind, int textWidth);

// The report's text: "Truncated controls:", a blank line, one line per control.
std::string AuditReportText(const std::vector<AuditedControl>& truncated);

// Writes "layout_audit.txt" (UTF-8) into the first folder that takes it: the program folder,
// else the folder of the settings file. The path written, or empty when neither could be.
std::filesystem::path WriteAuditReport(const std::string& report,
                                       const std::filesystem::path& programFolder,
                                       const std::filesystem::path& settingsFolder);

// The message box text: the report, then where it was saved when it was.
std::string AuditMessage(const std::string& report, const std::filesystem::path& savedTo);

}  // namespace corvellum
