/*
 * Concatenates the five row groups in a fixed order, so the added rows come last.
 */
#include "i18n/string_rows.h"

namespace corvellum {

std::vector<StringRow> BuiltInStringRows() {
    std::vector<StringRow> rows;
    for (auto group : {PlaybackStringRows(), OnlineStringRows(), OptionsStringRows(),
                       MenuDialogStringRows(), AddedStringRows()}) {
        rows.insert(rows.end(), group.begin(), group.end());
    }
    return rows;
}

}  // namespace corvellum
