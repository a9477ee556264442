#include "ui/control_names.h"

#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>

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

// A control that carries its own text (check box, button, radio; a notebook page, labelled by
// its tab) is never labelled by a neighbour. wx points every static text at the next focusable
// sibling each time it redoes the tab order, so the link is dropped whenever it is made.
constexpr const char* kOwnTextMark = "corvellum-own-text";
constexpr const char* kLabelWatched = "corvellum-label-watched";

GtkWidget* FirstFocusablePart(GtkWidget* widget) {
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* at = children; at && !found; at = at->next) {
        auto* child = static_cast<GtkWidget*>(at->data);
        if (gtk_widget_get_can_focus(child) && !GTK_IS_SCROLLED_WINDOW(child)) {
            found = child;
        } else {
            found = FirstFocusablePart(child);
        }
    }
    g_list_free(children);
    return found;
}

void DropOwnTextLink(GtkLabel* label) {
    GtkWidget* target = gtk_label_get_mnemonic_widget(label);
    if (target && g_object_get_data(G_OBJECT(target), kOwnTextMark)) {
        gtk_label_set_mnemonic_widget(label, nullptr);
        return;
    }
    // A list or a multi-line text sits in a scrolled window, and a date or time picker is a
    // panel of parts, which wx takes for the control: the access key would focus the wrapper,
    // where no key of the control works. The first part that takes keys gets it.
    if (target && (GTK_IS_SCROLLED_WINDOW(target) || !gtk_widget_get_can_focus(target))) {
        if (GtkWidget* inner = FirstFocusablePart(target); inner && inner != target)
            gtk_label_set_mnemonic_widget(label, inner);
    }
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

// GTK reports a focus change twice: the widget's focus-in says "focused" at once, and GTK's
// focus tracker says it again from an idle callback. Only the tracker's report matches the
// widget's state: the FOCUSED state follows the tracker, so the first report names an object
// that is not yet focused. Orca dropped the first as a duplicate of the queued second, and when
// GTK selected an entry's text on focus in between, took the selection event for the focus
// change and ignored the late report: a field was read as "0 selected", without its label.
// So our controls keep the tracker's report alone, and an entry's text is selected after it,
// at a lower priority than the tracker's idle callbacks.
void OnFocusEvent(AtkObject* accessible, gboolean focusIn, gpointer) {
    if (focusIn) g_signal_stop_emission_by_name(accessible, "focus-event");
}

constexpr const char* kSingleFocus = "corvellum-single-focus";

void ReportFocusOnce(GtkWidget* focus) {
    // Only the controls a user tabs to: the tracker maps notebooks and the parts of a combo box
    // to other objects, and those keep GTK's reporting.
    if (!focus || GTK_IS_COMBO_BOX(gtk_widget_get_parent(focus))) return;
    if (!GTK_IS_ENTRY(focus) && !GTK_IS_TEXT_VIEW(focus) && !GTK_IS_BUTTON(focus) &&
        !GTK_IS_TREE_VIEW(focus))
        return;
    AtkObject* accessible = Accessible(focus);
    if (!accessible || g_object_get_data(G_OBJECT(accessible), kSingleFocus)) return;
    g_object_set_data(G_OBJECT(accessible), kSingleFocus, GINT_TO_POINTER(1));
    g_signal_connect(accessible, "focus-event", G_CALLBACK(OnFocusEvent), nullptr);
}

constexpr const char* kDeferredSelect = "corvellum-deferred-select";

gboolean SelectEntryText(gpointer data) {
    auto* entry = static_cast<GtkWidget*>(data);
    if (gtk_widget_has_focus(entry)) gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    g_object_unref(entry);
    return G_SOURCE_REMOVE;
}

void OnEntryFocusIn(GtkWidget* entry, GdkEvent* event, gpointer) {
    if (event->type != GDK_FOCUS_CHANGE || !event->focus_change.in) return;
    // A click places the caret itself, as GTK's own rule has it.
    GdkEvent* current = gtk_get_current_event();
    const bool click = current && current->type == GDK_BUTTON_PRESS;
    if (current) gdk_event_free(current);
    if (click) return;
    g_idle_add_full(G_PRIORITY_LOW, SelectEntryText, g_object_ref(entry), nullptr);
}

void SelectAfterFocusReport(GtkWidget* focus) {
    ReportFocusOnce(focus);
    if (!focus || !GTK_IS_ENTRY(focus)) return;
    if (g_object_get_data(G_OBJECT(focus), kDeferredSelect)) return;
    g_object_set_data(G_OBJECT(focus), kDeferredSelect, GINT_TO_POINTER(1));
    static const bool settingOff = [] {
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_set(settings, "gtk-entry-select-on-focus", FALSE, nullptr);
        return true;
    }();
    (void)settingOff;
    g_signal_connect(focus, "event-after", G_CALLBACK(OnEntryFocusIn), nullptr);
}

// wxGTK gives the stock buttons (OK, Cancel, Close...) GTK's labels with an access key of
// their own, which then collides with a field's: Enter and Escape are their keys.
void PlainStockLabel(wxButton* button) {
    if (!wxIsStockID(button->GetId())) return;
    GtkWidget* widget = button->GetHandle();
    if (!widget || !GTK_IS_BUTTON(widget)) return;
    const wxString plain = LabelWithoutMnemonic(button->GetLabel());
    if (plain.empty()) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_button_set_use_stock(GTK_BUTTON(widget), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_button_set_use_underline(GTK_BUTTON(widget), FALSE);
    gtk_button_set_label(GTK_BUTTON(widget), plain.utf8_str());
}

// Enter presses the dialog's default button wherever the focus is; GTK would open a choice's
// list instead (Space and Alt+Down still do).
constexpr const char* kEnterWatched = "corvellum-enter-watched";

void PressDefaultFromChoices(wxDialog* dialog) {
    GtkWidget* handle = dialog->GetHandle();
    if (!handle || g_object_get_data(G_OBJECT(handle), kEnterWatched)) return;
    g_object_set_data(G_OBJECT(handle), kEnterWatched, GINT_TO_POINTER(1));
    dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
        event.Skip();
        const int key = event.GetKeyCode();
        if (event.HasAnyModifiers() || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER)) return;
        // GTK gives a choice's focus to a button inside it, which wx does not track.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->GetHandle()));
        while (focus && !GTK_IS_COMBO_BOX(focus)) focus = gtk_widget_get_parent(focus);
        if (!focus) return;
        auto* button = dynamic_cast<wxButton*>(dialog->GetDefaultItem());
        if (!button || !button->IsEnabled() || !button->IsShownOnScreen()) return;
        event.Skip(false);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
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
    SelectAfterFocusReport(focus);
    if (!label) return;
    AtkObject* labelAccessible = Accessible(label->GetHandle());
    Link(accessible, labelAccessible);
    // A combo box wraps its entry: the outer widget needs the relation too. A list's scroll pane
    // does not: it takes no keys, and a label for it would say so to the screen reader.
    GtkWidget* outer = control->GetHandle();
    if (outer && outer != focus && GTK_IS_COMBO_BOX(outer)) {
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

void DescribeWith(wxWindow* control, wxWindow* hint) {
    SetAccessibleDescription(control, LabelWithoutMnemonic(hint->GetLabel()));
    AtkObject* field = Accessible(FocusWidget(control));
    AtkObject* text = Accessible(hint->GetHandle());
    if (!field || !text) return;
    atk_object_add_relationship(field, ATK_RELATION_DESCRIBED_BY, text);
    atk_object_add_relationship(text, ATK_RELATION_DESCRIPTION_FOR, field);
}

void ExposeAsDialog(wxWindow* window) {
    if (AtkObject* accessible = Accessible(window->GetHandle()))
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
}

void NameControls(wxWindow* root) {
    // A dialog window is a plain GTK window, which reads as a frame.
    if (auto* dialog = dynamic_cast<wxDialog*>(root)) {
        ExposeAsDialog(root);
        PressDefaultFromChoices(dialog);
    }
    std::vector<wxWindow*> order;
    CollectFocusable(root, order);
    // Marks first: a label may come before the control it must not label.
    for (wxWindow* window : order) {
        if (dynamic_cast<wxButton*>(window) || dynamic_cast<wxCheckBox*>(window) ||
            dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxRadioBox*>(window))
            MarkOwnText(window);
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
            AtkObject* tabs = Accessible(book->GetHandle());
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                MarkOwnText(page);
                // Labelled by its tab, not named after it: Orca skips a tab whose only child
                // bears its name, and would not read the page switch.
                AtkObject* tab =
                    tabs ? atk_object_ref_accessible_child(tabs, static_cast<gint>(i)) : nullptr;
                if (tab) {
                    Link(Accessible(FocusWidget(page)), tab);
                    g_object_unref(tab);
                }
                GtkWidget* pageFocus = FocusWidget(page);
                if (pageFocus)
                    g_object_set_data(G_OBJECT(pageFocus), kNamedMark, GINT_TO_POINTER(1));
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
        // A picker made of parts takes no keys itself: its first part, next in this order,
        // gets the label.
        if (GtkWidget* focus = FocusWidget(window);
            focus && !gtk_widget_get_can_focus(focus) && FirstFocusablePart(focus))
            continue;
        SelectAfterFocusReport(FocusWidget(window));
        if (NamedExplicitly(window)) {
            pendingLabel = nullptr;
            continue;
        }
        if (auto* button = dynamic_cast<wxButton*>(window)) PlainStockLabel(button);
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
