/*
 * Translates the visible texts of a dialog or menus in place, looking each text up as a
 * string-table key through Translate and writing it back only when the lookup returned something
 * different.
 */
#include "ui/translate_ui.h"

#include <wx/toplevel.h>

#include "i18n/translate.h"

namespace corvellum {

namespace {

// Texts longer than the lookup allows stay as they are, as does an empty text.
bool Translated(const wxString& text, wxString& out) {
    if (text.empty()) return false;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Byte length of the UTF-8 form, not character count, decides the limit, so a text with many
    // multibyte characters stops being translated sooner.
    if (utf8.length() > 1023) return false;
    out = wxString::FromUTF8(Translate(utf8.data()));
    // Reports true only for a changed text, so the callers skip SetLabel for every text that has
    // no entry.
    return out != text;
}

}  // namespace

void TranslateDialog(wxWindow* dialog) {
    if (!dialog) return;
    wxString text;
    // Only the dialog's direct children are visited; controls inside a child panel keep their
    // labels.
    for (wxWindow* child : dialog->GetChildren()) {
        if (Translated(child->GetLabel(), text)) child->SetLabel(text);
    }
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(dialog)) {
        if (Translated(top->GetTitle(), text)) top->SetTitle(text);
    }
}

void TranslateMenu(wxMenu* menu) {
    if (!menu) return;
    wxString text;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (!item->IsSeparator() && Translated(item->GetItemLabel(), text)) {
            item->SetItemLabel(text);
        }
        // Submenu items are reached by recursion; the submenu's own item label was already handled
        // above.
        if (item->IsSubMenu()) TranslateMenu(item->GetSubMenu());
    }
}

void TranslateMenu(wxMenuBar* menuBar) {
    if (!menuBar) return;
    wxString text;
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
        if (Translated(menuBar->GetMenuLabel(i), text)) menuBar->SetMenuLabel(i, text);
        TranslateMenu(menuBar->GetMenu(i));
    }
}

}  // namespace corvellum
