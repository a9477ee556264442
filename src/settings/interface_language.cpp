/*
 * Uses the system language when no code is stored, applies the code, and returns the code the
 * string table kept.
 */
#include "settings/interface_language.h"

#include "i18n/translate.h"

namespace corvellum {

std::string ApplyInterfaceLanguage(std::string_view storedCode) {
    std::string code = storedCode.empty() ? SystemLanguage() : std::string(storedCode);
    SetLanguage(code.c_str());
    return std::string(CurrentLanguage());
}

}  // namespace corvellum
