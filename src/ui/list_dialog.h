// What the single-list dialogs (Song History, Bookmarks, Scheduler) share: the list control,
// the finishing steps every one of them runs, the label-list-buttons layout and the list's
// Enter / Delete / Escape keys.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <functional>

namespace corvellum {

// A list that selects one row at a time and shows a scroll bar only when needed.
wxListBox* NewSingleRowList(wxWindow* parent);

// Sets the layout and the minimum size, translates and names the controls, and lets Escape
// press the Close (wxID_CANCEL) button.
void FinishListDialog(wxDialog* dialog, wxSizer* column);

// Label on top, the list filling the middle, two action buttons bottom left (gap pixels apart)
// and Close bottom right; 7-pixel margins. Finishes the dialog as above.
void LayOutListDialog(wxDialog* dialog, wxWindow* label, wxListBox* list, wxButton* first, int gap,
                      wxButton* second, wxButton* close);

struct ListKeys {
    std::function<void()> activate;  // Enter
    std::function<void()> remove;    // Delete
};

// Takes Enter, Delete and Escape (which closes the dialog) on the focused list before GTK does;
// other keys, and any key with a modifier, go on as usual.
void BindListKeys(wxDialog* dialog, wxListBox* list, ListKeys keys);

}  // namespace corvellum
