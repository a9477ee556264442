#include <cstdlib>
#include <string_view>

#include "i18n/translate.h"

namespace corvellum {

std::string SystemLanguage() {
    // POSIX precedence for the message language: the first of these that is set and not empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view locale(value);
        // "fr_FR.UTF-8@euro": the language is what comes before territory, codeset and modifier.
        const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
        return language == "fr" ? "fr" : "en";
    }
    return "en";
}

}  // namespace corvellum
