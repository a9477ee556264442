// Accessible names for dialog controls. wxGTK leaves a labelled text entry without a name and
// points a list's label at a wrapper instead of the table that takes focus, so a screen reader
// would read "edit" or "table" alone. Every dialog calls NameControls once its controls exist.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace corvellum {

// The label without its mnemonic marker ("Enter &time" -> "Enter time"; "&&" stays "&").
wxString LabelWithoutMnemonic(const wxString& label);

// Names every focusable child of root (recursively): a static text names the next focusable
// control after it and is linked to it both ways; buttons, check boxes and the like get their
// own label and are never labelled by a neighbour; a notebook page is labelled by its tab; a
// dialog reads as a dialog. Controls named already (SetAccessibleName) keep their name.
void NameControls(wxWindow* root);

// An explicit name, for a control without a visible label; optionally linked to a label.
void SetAccessibleName(wxWindow* control, const wxString& name, wxWindow* label = nullptr);

// A description read after the name, e.g. why a control is disabled.
void SetAccessibleDescription(wxWindow* control, const wxString& description);
// A hint beside a field describes that field: its text becomes the field's description, read
// with it, and no longer a loose text the screen reader takes for the dialog's message.
void DescribeWith(wxWindow* control, wxWindow* hint);

}  // namespace corvellum
