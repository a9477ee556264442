/*
 * Fills and selects wxListBox rows, and reads or moves the caret through the GTK tree view
 * underneath. ShowListRows chains the others in order: replace the rows, select one, give the
 * focus.
 */
#include "ui/dialog_helpers.h"

#include <gtk/gtk.h>

#include "i18n/translate.h"

namespace corvellum {

wxString WxTr(const char* key) {
    return Wx(Translate(key));
}

void SetListRows(wxListBox* list, const std::vector<std::string>& rows) {
    wxArrayString items;
    items.reserve(rows.size());
    for (const std::string& row : rows) items.Add(Wx(row));
    list->Set(items);
}

int ListCaretRow(wxListBox* list) {
    GtkTreePath* path = nullptr;
    // Only the path is asked for; a list with no cursor leaves it null.
    gtk_tree_view_get_cursor(list->m_treeview, &path, nullptr);
    if (!path) return -1;
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    // A cursor past the last row counts as no caret.
    return row < static_cast<int>(list->GetCount()) ? row : -1;
}

void SetListCaretRow(wxListBox* list, int row) {
    if (row < 0 || row >= static_cast<int>(list->GetCount())) return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    // Moving the cursor also clears the selection and selects that row.
    gtk_tree_view_set_cursor(list->m_treeview, path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

void SelectListRow(wxListBox* list, int row) {
    if (row < 0 || row >= static_cast<int>(list->GetCount())) {
        list->SetSelection(wxNOT_FOUND);
        return;
    }
    // The caret moves first because moving it resets the selection; SetSelection then records the
    // row as selected through wx.
    SetListCaretRow(list, row);
    list->SetSelection(row);
    list->EnsureVisible(row);
}

void ShowListRows(wxListBox* list, const std::vector<std::string>& rows, int selected) {
    SetListRows(list, rows);
    SelectListRow(list, selected);
    list->SetFocus();
}

}  // namespace corvellum
