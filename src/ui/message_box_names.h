// GTK names a message box after its kind ("Question", "Information") for the screen reader, so
// Orca announced "alert Question." and never the box's title. Once installed, every message box
// is named after its title as it is mapped, before Orca reads it.
#pragma once

namespace corvellum {

// Installs the naming once for the whole program; GTK must be initialised.
void NameMessageBoxesByTitle();

}  // namespace corvellum
