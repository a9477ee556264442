/*
 * Turns the audit's findings into text and a saved file. DisplayText strips mnemonic markers from
 * a label, and NeededWidth adds each control kind's own decoration to a measured text width.
 * AuditReportText builds one line per truncated control, WriteAuditReport tries two folders in
 * turn, and AuditMessage adds the saved path to the report when there is one. The functions share
 * no state: the caller passes the report text to the writer, then both to the message.
 */
#include "options/layout_audit.h"

#include <cstdio>
#include <fstream>

#include "common/utf.h"
#include "i18n/translate.h"

namespace corvellum {

std::string DisplayText(std::string_view label) {
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // A '&' that is the last character is kept, because the test needs a following character.
        // "a&&b" becomes "a&b" and "&File" becomes "File".
        if (label[i] == '&' && i + 1 < label.size()) {
            ++i;  // "&&" keeps the second; "&x" keeps x
        }
        text += label[i];
    }
    return text;
}

int NeededWidth(AuditedKind kind, int textWidth) {
    switch (kind) {
        case AuditedKind::StaticText:
            return textWidth + 2;
        case AuditedKind::CheckBox:
            return textWidth + 18;  // the box itself
        case AuditedKind::Button:
            return textWidth + 10;
    }
    // Reached only for a value outside the three enumerators, which then gets no extra room.
    return textWidth;
}

std::string AuditReportText(const std::vector<AuditedControl>& truncated) {
    std::string report = Translate("Truncated controls:") + "\n\n";
    for (const AuditedControl& c : truncated) {
        std::string text = c.text;
        // Texts longer than 60 UTF-16 units are cut to 57 and given "...", so the shown text is at
        // most 60 units long.
        if (Utf16Length(text) > 60) text = TruncateUtf16(text, 57) + "...";
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " (needs %d px, has %d px)\n", c.needed, c.actual);
        report += "  [" + std::to_string(c.id) + "] " + c.className + " \u2014 \"" + text + "\"" +
                  numbers;
    }
    return report;
}

std::filesystem::path WriteAuditReport(const std::string& report,
                                       const std::filesystem::path& programFolder,
                                       const std::filesystem::path& settingsFolder) {
    for (const std::filesystem::path& folder : {programFolder, settingsFolder}) {
        if (folder.empty()) continue;
        const std::filesystem::path file = folder / "layout_audit.txt";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) continue;
        out << report;
        out.close();
        // Checking the stream after close also catches a write that failed, so the loop then moves
        // on to the settings folder.
        if (out) return file;
    }
    return {};
}

std::string AuditMessage(const std::string& report, const std::filesystem::path& savedTo) {
    if (savedTo.empty()) return report;
    return report + "\n" + Translate("Report saved to:") + "\n" + savedTo.string();
}

}  // namespace corvellum
