/*
 * Stores and looks up the two language maps. add routes a code to its map and overwrites an
 * existing key. find and size pick the map through map().
 */
#include "i18n/string_table.h"

namespace corvellum {

void StringTable::add(std::string_view languageCode, std::string_view key, std::string_view text) {
    Map* target = nullptr;
    if (languageCode == "en") {
        target = &englishTexts;
    } else if (languageCode == "fr") {
        target = &frenchTexts;
    } else {
        return;
    }
    auto found = target->find(key);
    if (found != target->end()) {
        // Assigning to the existing entry keeps the same std::string object, so a pointer that
        // find returned earlier still points at it, now holding the new text.
        found->second.assign(text);
    } else {
        target->emplace(std::string(key), std::string(text));
    }
}

const std::string* StringTable::find(UiLanguage language, std::string_view key) const {
    const Map& texts = map(language);
    auto found = texts.find(key);
    return found == texts.end() ? nullptr : &found->second;
}

std::size_t StringTable::size(UiLanguage language) const {
    return map(language).size();
}

std::size_t StringTable::distinctKeyCount() const {
    std::size_t count = englishTexts.size();
    for (const auto& entry : frenchTexts) {
        if (!englishTexts.contains(entry.first)) ++count;
    }
    return count;
}

}  // namespace corvellum
