#include "ui/control_names.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <vector>

namespace corvellum {

namespace {

// The GTK widget that takes focus for the window: the one a screen reader announces.
GtkWidget* FocusWidget(wxWindow* window) {
    if (window->m_focusWidget) return window->m_focusWidget;
    if (GtkWidget* connect = window->GetConnectWidget()) return connect;
    return window->GetHandle();
}

AtkObject* Accessible(GtkWidget* widget) {
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

void Link(AtkObject* control, AtkObject* label) {
    if (!control || !label) return;
    atk_object_add_relationship(control, ATK_RELATION_LABELLED_BY, label);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, control);
}

// Marks a widget named explicitly, so the automatic pass leaves it alone. The mark lives on the
// GTK widget and dies with it, so a later control at the same address starts unmarked.
constexpr const char* kNamedMark = "corvellum-named";

bool NamedExplicitly(wxWindow* window) {
    GtkWidget* focus = FocusWidget(window);
    return focus && g_object_get_data(G_OBJECT(focus), kNamedMark) != nullptr;
}

void CollectFocusable(wxWindow* parent, std::vector<wxWindow*>& order) {
    for (wxWindow* child : parent->GetChildren()) {
        order.push_back(child);
        if (!child->IsTopLevel()) CollectFocusable(child, order);
    }
}

}  // namespace

wxString LabelWithoutMnemonic(const wxString& label) {
    wxString out;
    for (size_t i = 0; i < label.length(); ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.length() && label[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        if (label[i] == '\t') break;
        out += label[i];
    }
    return out;
}

void SetAccessibleName(wxWindow* control, const wxString& name, wxWindow* label) {
    GtkWidget* focus = FocusWidget(control);
    AtkObject* accessible = Accessible(focus);
    if (!accessible) return;
    atk_object_set_name(accessible, name.utf8_str());
    g_object_set_data(G_OBJECT(focus), kNamedMark, GINT_TO_POINTER(1));
    if (!label) return;
    AtkObject* labelAccessible = Accessible(label->GetHandle());
    Link(accessible, labelAccessible);
    // A combo box wraps its entry: the outer widget needs the relation too.
    GtkWidget* outer = control->GetHandle();
    if (outer && outer != focus) {
        AtkObject* outerAccessible = Accessible(outer);
        atk_object_set_name(outerAccessible, name.utf8_str());
        Link(outerAccessible, labelAccessible);
    }
}

void NameControls(wxWindow* root) {
    std::vector<wxWindow*> order;
    CollectFocusable(root, order);
    wxStaticText* pendingLabel = nullptr;
    for (wxWindow* window : order) {
        if (auto* label = dynamic_cast<wxStaticText*>(window)) {
            pendingLabel = label;
            continue;
        }
        if (!window->AcceptsFocus() && !window->AcceptsFocusFromKeyboard()) continue;
        if (NamedExplicitly(window)) {
            pendingLabel = nullptr;
            continue;
        }
        const bool ownLabel = dynamic_cast<wxButton*>(window) ||
                              dynamic_cast<wxCheckBox*>(window) ||
                              dynamic_cast<wxRadioButton*>(window);
        if (ownLabel) {
            SetAccessibleName(window, LabelWithoutMnemonic(window->GetLabel()));
        } else if (pendingLabel) {
            SetAccessibleName(window, LabelWithoutMnemonic(pendingLabel->GetLabel()), pendingLabel);
        }
        pendingLabel = nullptr;
    }
}

}  // namespace corvellum
