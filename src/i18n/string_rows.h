// The built-in rows of the string table, kept as static data in several source files.
#pragma once

#include <span>
#include <vector>

namespace corvellum {

struct StringRow {
    const char* key;
    // Null when the English text is the key itself.
    const char* english;
    // Null for the few texts shown in English in both languages.
    const char* french;
};

std::span<const StringRow> PlaybackStringRows();
std::span<const StringRow> OnlineStringRows();
std::span<const StringRow> OptionsStringRows();
std::span<const StringRow> MenuDialogStringRows();
// Rows added beyond the original table.
std::span<const StringRow> AddedStringRows();

// Every built-in row, in the order they are added to the table.
std::vector<StringRow> BuiltInStringRows();

}  // namespace corvellum
