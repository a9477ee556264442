#include "ui/control_names.h"

#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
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

// A control that carries its own text (check box, button, radio, a notebook page named by its
// tab) is never labelled by a neighbour. wx points every static text at the next focusable
// sibling each time it redoes the tab order, so the link is dropped whenever it is made.
constexpr const char* kOwnTextMark = "corvellum-own-text";
constexpr const char* kLabelWatched = "corvellum-label-watched";

void DropOwnTextLink(GtkLabel* label) {
    GtkWidget* target = gtk_label_get_mnemonic_widget(label);
    if (target && g_object_get_data(G_OBJECT(target), kOwnTextMark))
        gtk_label_set_mnemonic_widget(label, nullptr);
}

void OnMnemonicWidgetChanged(GObject* label, GParamSpec*, gpointer) {
    DropOwnTextLink(GTK_LABEL(label));
}

void WatchLabel(wxStaticText* text) {
    GtkWidget* widget = text->GetHandle();
    if (!widget || !GTK_IS_LABEL(widget)) return;
    if (!g_object_get_data(G_OBJECT(widget), kLabelWatched)) {
        g_object_set_data(G_OBJECT(widget), kLabelWatched, GINT_TO_POINTER(1));
        g_signal_connect(widget, "notify::mnemonic-widget", G_CALLBACK(OnMnemonicWidgetChanged),
                         nullptr);
    }
    DropOwnTextLink(GTK_LABEL(widget));
}

void MarkOwnText(wxWindow* window) {
    for (GtkWidget* widget : {window->GetHandle(), FocusWidget(window)}) {
        if (widget) g_object_set_data(G_OBJECT(widget), kOwnTextMark, GINT_TO_POINTER(1));
    }
}

// GTK reports a focus change twice: the widget's focus-in event says "focused", and GTK's focus
// tracker says it again from an idle callback, after an entry has already reported the text it
// selected. Orca drops the first as a duplicate, takes the selection event as the focus change
// and ignores the late repeat, so the field is read without its label. Inside a window that has
// already reported its focus, the tracker's pending repeat is handed to a widget that is never
// shown and whose object is marked redundant, which the tracker does not report. The first
// focus after a window is activated keeps the tracker's report: that is the one screen readers
// take for the window's focus.
GtkWidget* SilentFocusTarget() {
    static GtkWidget* widget = [] {
        GtkWidget* created = gtk_label_new(nullptr);
        g_object_ref_sink(created);
        atk_object_set_role(gtk_widget_get_accessible(created), ATK_ROLE_REDUNDANT_OBJECT);
        return created;
    }();
    return widget;
}

constexpr const char* kActivating = "corvellum-activating";
constexpr const char* kSingleFocus = "corvellum-single-focus";

// The window's own focus-in hands the focus to its focus widget inside GTK's class handler:
// a handler before it and one after it bracket the widget's report.
gboolean OnWindowFocusIn(GtkWidget* window, GdkEvent*, gpointer) {
    g_object_set_data(G_OBJECT(window), kActivating, GINT_TO_POINTER(1));
    return FALSE;
}

gboolean OnWindowFocusInDone(GtkWidget* window, GdkEvent*, gpointer) {
    g_object_set_data(G_OBJECT(window), kActivating, nullptr);
    return FALSE;
}

void OnEventAfter(GtkWidget* widget, GdkEvent* event, gpointer) {
    if (event->type != GDK_FOCUS_CHANGE || !event->focus_change.in) return;
    GtkWidget* window = gtk_widget_get_toplevel(widget);
    if (!window || !GTK_IS_WINDOW(window) || g_object_get_data(G_OBJECT(window), kActivating))
        return;
    // The tracker has just queued its repeat for this widget; a focus-in on the silent widget
    // takes its place.
    GdkEvent* silent = gdk_event_new(GDK_FOCUS_CHANGE);
    silent->focus_change.in = TRUE;
    g_signal_emit_by_name(SilentFocusTarget(), "event-after", silent);
    gdk_event_free(silent);
}

void ReportFocusOnce(GtkWidget* focus) {
    // Only the controls a user tabs to; containers, notebooks and combo boxes (which the
    // tracker maps to other objects) keep GTK's reporting.
    if (!focus || GTK_IS_COMBO_BOX(gtk_widget_get_parent(focus))) return;
    if (!GTK_IS_ENTRY(focus) && !GTK_IS_TEXT_VIEW(focus) && !GTK_IS_BUTTON(focus) &&
        !GTK_IS_TREE_VIEW(focus))
        return;
    if (g_object_get_data(G_OBJECT(focus), kSingleFocus)) return;
    g_object_set_data(G_OBJECT(focus), kSingleFocus, GINT_TO_POINTER(1));
    g_signal_connect(focus, "event-after", G_CALLBACK(OnEventAfter), nullptr);
    GtkWidget* window = gtk_widget_get_toplevel(focus);
    if (window && GTK_IS_WINDOW(window) && !g_object_get_data(G_OBJECT(window), kSingleFocus)) {
        g_object_set_data(G_OBJECT(window), kSingleFocus, GINT_TO_POINTER(1));
        g_signal_connect(window, "focus-in-event", G_CALLBACK(OnWindowFocusIn), nullptr);
        g_signal_connect_after(window, "focus-in-event", G_CALLBACK(OnWindowFocusInDone),
                               nullptr);
    }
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
    ReportFocusOnce(focus);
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

void SetAccessibleDescription(wxWindow* control, const wxString& description) {
    for (GtkWidget* widget : {FocusWidget(control), control->GetHandle()}) {
        if (AtkObject* accessible = Accessible(widget))
            atk_object_set_description(accessible, description.utf8_str());
    }
}

void ExposeAsDialog(wxWindow* window) {
    if (AtkObject* accessible = Accessible(window->GetHandle()))
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
}

void NameControls(wxWindow* root) {
    // A dialog window is a plain GTK window, which reads as a frame.
    if (dynamic_cast<wxDialog*>(root)) ExposeAsDialog(root);
    std::vector<wxWindow*> order;
    CollectFocusable(root, order);
    // Marks first: a label may come before the control it must not label.
    for (wxWindow* window : order) {
        if (dynamic_cast<wxButton*>(window) || dynamic_cast<wxCheckBox*>(window) ||
            dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxRadioBox*>(window))
            MarkOwnText(window);
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                MarkOwnText(page);
                SetAccessibleName(page, LabelWithoutMnemonic(book->GetPageText(i)));
            }
        }
    }
    wxStaticText* pendingLabel = nullptr;
    for (wxWindow* window : order) {
        if (auto* label = dynamic_cast<wxStaticText*>(window)) {
            WatchLabel(label);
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
