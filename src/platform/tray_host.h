// Whether the desktop can show a tray icon at all. The program's tray icon is a GtkStatusIcon
// (wxWidgets 3.2 on GTK), which lives in an XEmbed system tray: the owner of the X11 selection
// _NET_SYSTEM_TRAY_S<screen>. Hiding into a tray that does not exist would leave an invisible
// window the user cannot reach again.
#pragma once

namespace corvellum {

// False off X11 or when no program owns the system tray selection of the default screen.
bool SystemTrayPresent();

// True when a StatusNotifierItem host runs (KDE Plasma, GNOME with the AppIndicator extension,
// Cinnamon, most panels): the session bus has a StatusNotifierWatcher that reports a host.
bool StatusNotifierHostPresent();

}  // namespace corvellum
