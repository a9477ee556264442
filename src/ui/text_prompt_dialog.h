// A small modal box with one labelled text field, OK and Cancel: the shape of the Open URL and
// Jump to Time boxes.
#pragma once

#include <wx/window.h>

#include <optional>
#include <string>

namespace corvellum {

struct TextPrompt {
    const char* title = "";  // string-table keys
    const char* label = "";
    std::string initialText;      // shown fully selected
    unsigned long maxLength = 0;  // 0: no limit
    const char* name = "";        // the dialog's window name, for tests and tools
};

// The text typed, or nothing when cancelled (Cancel, Escape, the close box).
std::optional<std::string> AskText(wxWindow* parent, const TextPrompt& prompt);

}  // namespace corvellum
