// The program's string table and the lookup every user-visible fixed text goes through.
// Texts are UTF-8. BuildStringTable and AddString run at start, before other threads exist;
// after that every lookup is a read and needs no lock.
#pragma once

#include <string>
#include <string_view>

#include "i18n/string_table.h"

namespace corvellum {

// Fills the table with the built-in English and French texts.
void BuildStringTable();

// Adds or replaces one entry of "en" or "fr"; any other code, or a null argument, is ignored.
void AddString(const char* languageCode, const char* key, const char* text);

// The text of the current language, else of the other language, else the key itself. A null key,
// a key that is not valid UTF-8, or one longer than 511 UTF-16 units gives the empty text.
// A text from the table stays valid for the run; a key returned as itself lives in a per-thread
// buffer that stays valid until the same thread's next such lookup.
const std::string& Translate(const char* key);

// Translate, copied: for callers that keep the text.
std::string TranslateUtf8(const char* key);

// "fr" exactly selects French; anything else, including null, selects English.
void SetLanguage(const char* code);
// "en" or "fr".
std::string_view CurrentLanguage();

// "fr" when the locale named by LC_ALL, else LC_MESSAGES, else LANG (the first one set and not
// empty) has the language part "fr" (as in "fr_FR.UTF-8" or "fr_CA"); "en" otherwise.
std::string SystemLanguage();

const StringTable& GlobalStringTable();

}  // namespace corvellum
