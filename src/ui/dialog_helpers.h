// Small pieces the list dialogs share: UTF-8 conversion, list rows, and the caret row of a
// wxListBox, which wx does not expose on GTK (the caret is the tree view's cursor).
#pragma once

#include <wx/listbox.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace corvellum {

inline wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text);
}

inline std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Translated fixed text as a wxString.
wxString WxTr(const char* key);

// Replaces every row.
void SetListRows(wxListBox* list, const std::vector<std::string>& rows);

// The row with the keyboard focus in a multiple-selection list, or -1.
int ListCaretRow(wxListBox* list);
// Makes row the caret and the only selected row.
void SetListCaretRow(wxListBox* list, int row);

// Selects one row alone (or none for -1) and scrolls to it.
void SelectListRow(wxListBox* list, int row);

// Replaces every row, selects one (or none for -1) and gives the list the focus.
void ShowListRows(wxListBox* list, const std::vector<std::string>& rows, int selected);

}  // namespace corvellum
