// Two maps from a UTF-8 key (the English text as written in the code, or a symbolic name such as
// "BTN_OK") to the text of one interface language.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvellum {

enum class UiLanguage { English, French };

class StringTable {
  public:
    // Adds or replaces an entry; a language code other than "en" or "fr" is ignored.
    void add(std::string_view languageCode, std::string_view key, std::string_view text);
    // The stored text, or null when that language has no entry for the key.
    const std::string* find(UiLanguage language, std::string_view key) const;
    std::size_t size(UiLanguage language) const;
    // Keys present in at least one of the two languages.
    std::size_t distinctKeyCount() const;

  private:
    // Transparent hashing lets a lookup by string_view avoid building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Map = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    const Map& map(UiLanguage language) const {
        return language == UiLanguage::French ? frenchTexts : englishTexts;
    }

    Map englishTexts;
    Map frenchTexts;
};

}  // namespace corvellum
