// Choosing the interface language from the stored code at start.
#pragma once

#include <string>
#include <string_view>

namespace corvellum {

// An empty code means the system's language. The code is handed to the string table, and the
// code it settled on ("en" or "fr") is returned for writing back.
std::string ApplyInterfaceLanguage(std::string_view storedCode);

}  // namespace corvellum
