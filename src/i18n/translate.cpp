/*
 * Keeps one process-wide StringTable and a current language, and resolves keys against them.
 * BuildStringTable and AddString fill the table. Translate looks in the current language, then in
 * the other one, and finally falls back to the key, copied into a per-thread buffer.
 */
#include "i18n/translate.h"

#include <atomic>

#include "common/utf.h"
#include "i18n/string_rows.h"

namespace corvellum {

namespace {

// Matches the 512-unit wide buffer of the fallback, less its terminator.
constexpr std::size_t kMaxFallbackUtf16Units = 511;

// As a function-local static, the table is built on first use, so it already exists when any
// start-up caller reaches it.
StringTable& MutableTable() {
    static StringTable table;
    return table;
}

// Read on every lookup from any thread; written only by the UI thread.
std::atomic<UiLanguage> currentLanguage{UiLanguage::English};

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

void BuildStringTable() {
    StringTable& table = MutableTable();
    for (const StringRow& row : BuiltInStringRows()) {
        table.add("en", row.key, row.english != nullptr ? row.english : row.key);
        if (row.french != nullptr) table.add("fr", row.key, row.french);
    }
}

void AddString(const char* languageCode, const char* key, const char* text) {
    if (languageCode == nullptr || key == nullptr || text == nullptr) return;
    MutableTable().add(languageCode, key, text);
}

const std::string& Translate(const char* key) {
    if (key == nullptr) return EmptyText();
    const std::string_view keyText(key);
    const StringTable& table = MutableTable();
    const UiLanguage language = currentLanguage.load(std::memory_order_relaxed);
    const UiLanguage other =
        language == UiLanguage::French ? UiLanguage::English : UiLanguage::French;
    if (const std::string* text = table.find(language, keyText)) return *text;
    if (const std::string* text = table.find(other, keyText)) return *text;

    // The length cap matches the fallback buffer. For example, a key of 600 ASCII characters gives
    // the empty text rather than a truncated copy.
    if (!IsValidUtf8(keyText) || Utf16Length(keyText) > kMaxFallbackUtf16Units) {
        return EmptyText();
    }
    // There is one buffer per thread, so concurrent lookups never overwrite each other's result.
    // The returned reference changes content on this thread's next fallback.
    thread_local std::string fallback;
    fallback.assign(keyText);
    return fallback;
}

std::string TranslateUtf8(const char* key) {
    // Copying the reference gives a result that outlives the per-thread buffer.
    return Translate(key);
}

void SetLanguage(const char* code) {
    const bool french = code != nullptr && std::string_view(code) == "fr";
    currentLanguage.store(french ? UiLanguage::French : UiLanguage::English,
                          std::memory_order_relaxed);
}

std::string_view CurrentLanguage() {
    return currentLanguage.load(std::memory_order_relaxed) == UiLanguage::French ? "fr" : "en";
}

const StringTable& GlobalStringTable() {
    return MutableTable();
}

}  // namespace corvellum
