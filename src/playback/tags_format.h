// Filling the printf-style placeholders of a translated text without trusting the translation:
// each placeholder takes the next argument whatever its type, so a translation whose
// placeholders differ from the English key can never read a wrong or missing argument.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace corvellum {

using TranslatedArg = std::variant<long long, double, std::string_view>;

// The string table's text for key with %d, %s, %f (flags, width and precision kept) and %%
// replaced. A placeholder without an argument left is dropped.
std::string FormatTranslated(const char* key, std::initializer_list<TranslatedArg> args);

}  // namespace corvellum
