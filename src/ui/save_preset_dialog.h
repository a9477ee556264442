// The Save Effect Preset box: one name field, OK and Cancel.
#pragma once

#include <wx/window.h>

#include <optional>
#include <string>

namespace corvellum {

// The name as typed (at most 127 characters), or nothing when cancelled.
std::optional<std::string> AskPresetName(wxWindow* parent);

}  // namespace corvellum
