// The layout audit: the Options dialog is built as the user would see it in the current language
// (never shown), and every label, check box and button is measured against its text.
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <functional>

#include "common/paths.h"
#include "i18n/translate.h"
#include "options/layout_audit.h"
#include "settings/settings_file.h"
#include "ui/options_dialog_impl.h"

namespace corvellum {

namespace {

// Depth-first: each child is handed to each before its own children are visited, down every level.
void Visit(wxWindow* window, const std::function<void(wxWindow*)>& each) {
    for (wxWindow* child : window->GetChildren()) {
        each(child);
        Visit(child, each);
    }
}

// Returns only the controls whose width is less than their text needs.
std::vector<AuditedControl> MeasureControls(OptionsDialog& dialog) {
    // Hidden pages get the size of the page shown, as they would when selected.
    wxNotebook* book = dialog.book();
    // Page 0 is the page on show when the dialog is built, so its size stands for every page.
    const wxSize pageSize = book->GetPage(0)->GetSize();
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
        book->GetPage(i)->SetSize(pageSize);
        // Layout makes the sizers place the controls at the new size, so the widths read below
        // match a selected page.
        book->GetPage(i)->Layout();
    }
    std::vector<AuditedControl> truncated;
    Visit(&dialog, [&](wxWindow* w) {
        AuditedKind kind;
        const char* className;
        // Check boxes and radio buttons are tested before plain buttons, and both report the class
        // name "Button". Any other window is skipped.
        if (dynamic_cast<wxStaticText*>(w)) {
            kind = AuditedKind::StaticText, className = "Static";
        } else if (dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w)) {
            kind = AuditedKind::CheckBox, className = "Button";
        } else if (dynamic_cast<wxButton*>(w)) {
            kind = AuditedKind::Button, className = "Button";
        } else {
            return;
        }
        // The label is measured as DisplayText renders it, and a control whose text comes out
        // empty is not measured.
        const std::string text = DisplayText(std::string(w->GetLabel().utf8_str()));
        if (text.empty()) return;
        // NeededWidth turns the text extent into the width this kind of control needs. If a check
        // box needs 140 pixels and is 120 wide, it is reported.
        const int needed = NeededWidth(kind, w->GetTextExtent(wxString::FromUTF8(text)).x);
        const int actual = w->GetSize().x;
        if (actual < needed) truncated.push_back({w->GetId(), className, text, needed, actual});
    });
    return truncated;
}

}  // namespace

void AuditDialogLayout(wxWindow* parent, OptionsServices& services) {
    const wxString caption = wxString::FromUTF8(Translate("Layout audit"));
    std::vector<AuditedControl> truncated;
    {
        // The dialog lives only inside this block, so it is destroyed before any message box
        // appears.
        OptionsDialog dialog(parent, services);
        truncated = MeasureControls(dialog);
    }
    if (truncated.empty()) {
        wxMessageBox(wxString::FromUTF8(Translate("No truncated controls found.")), caption,
                     wxOK | wxICON_INFORMATION, parent);
        return;
    }
    const std::string report = AuditReportText(truncated);
    // The report is written with both the program folder and the settings folder, and the result
    // goes into the message.
    const auto saved = WriteAuditReport(report, ProgramFolder(), SettingsPath().parent_path());
    wxMessageBox(wxString::FromUTF8(AuditMessage(report, saved)), caption, wxOK | wxICON_WARNING,
                 parent);
}

}  // namespace corvellum
