/*
 * Installs, at most once per process, an emission hook on GTK's widget "map" signal. Each time a
 * GTK message dialog is mapped, its accessible name is set to its window title. Every other
 * widget, and any dialog with no title or an empty one, passes through unchanged.
 */
#include "ui/message_box_names.h"

#include <gtk/gtk.h>

namespace corvellum {

namespace {

gboolean OnWidgetMapped(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count == 0) return TRUE;
    auto* object = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(object));
    if (title && *title) atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(object)), title);
    return TRUE;  // stays installed
}

}  // namespace

void NameMessageBoxesByTitle() {
    // A function-local flag, so a second call cannot add a second hook that would name each dialog
    // twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The signal exists once the widget class has been made.
    gpointer widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
    const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(mapSignal, 0, OnWidgetMapped, nullptr, nullptr);
    g_type_class_unref(widgetClass);
}

}  // namespace corvellum
