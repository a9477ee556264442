// Checks the built-in English and French texts as data: completeness, format safety and the
// texts whose wording is fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "i18n/string_rows.h"
#include "i18n/translate.h"
#include "printf_placeholders.h"

namespace corvellum {
namespace {

using testing::PrintfPlaceholders;

// Shown in English whatever the language.
const std::set<std::string> kEnglishOnlyKeys = {"Effects activated", "Preparing download..."};

// Keys whose English text is not the key: the strftime hint of the Options dialog, and texts
// naming Windows files or libraries that this build does not have.
const std::set<std::string> kRewordedKeys = {
    "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
    "Failed to initialize BASS audio library.",
    "Unsupported stream format. Check bass_aac.dll is in lib folder.",
    "No Windows download available for this release.",
    "Could not open the manual. Make sure the docs folder is present alongside Corvellum.exe.",
    "Could not open readme.txt. Make sure the docs folder is present alongside Corvellum.exe.",
    "yt-dlp not found.\n\nCorvellum looks for it in:\n  - %LOCALAPPDATA%\\Corvellum\\yt-dlp.exe\n  "
    "- <install>\\lib\\yt-dlp.exe\n  - system PATH",
    "MIDI playback settings (BASSMIDI):",
};

// Keys with these prefixes name a text rather than being its English wording. They are exempt from
// the key-equals-English rule and from the shortcut and spacing checks on French texts.
bool IsSymbolicKey(std::string_view key) {
    return key.starts_with("BTN_") || key.starts_with("LANG_") || key.starts_with("KEY_MOD_");
}

// The global table is built once for the suite. TearDown returns to English because the language
// is global state that every later test reads.
class TableContents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildStringTable(); }
    void TearDown() override { SetLanguage("en"); }
};

TEST(PrintfPlaceholderParser, FindsConversionsInOrderAndSkipsLiteralPercent) {
    using List = std::vector<std::string>;
    // "%d%%" yields "%d" and then "%%". The literal percent stays in the list, so dropping it from
    // a translation counts as a difference.
    EXPECT_EQ(PrintfPlaceholders("Downloading: %.1f MB / %.1f MB (%d%%)"),
              (List{"%.1f", "%.1f", "%d", "%%"}));
    EXPECT_EQ(PrintfPlaceholders("%d kbps, %d Hz, %s"), (List{"%d", "%d", "%s"}));
    // "-" is read as a flag, "5" as a width, "l" as a length and "s" as the conversion. In
    // "%08.3lf", "0" is a flag, "8" a width and ".3" a precision.
    EXPECT_EQ(PrintfPlaceholders("%-5ls and %08.3lf"), (List{"%-5ls", "%08.3lf"}));
    // A space is neither a flag nor a conversion letter, so "% to" is skipped, and so is "%)".
    EXPECT_EQ(PrintfPlaceholders("&Tempo (-50% to +100%)"), List{});
    // "L" is taken as a length modifier, but the "O" after it is no conversion letter, so nothing
    // is found. The final "%" has no character after it.
    EXPECT_EQ(PrintfPlaceholders("%LOCALAPPDATA%\\Corvellum"), List{});
    // A swapped or dropped conversion must be visible to the comparison below.
    EXPECT_NE(PrintfPlaceholders("%d of %s"), PrintfPlaceholders("%s of %d"));
    EXPECT_NE(PrintfPlaceholders("Volume %d%%"), PrintfPlaceholders("Volume %d"));
}

TEST_F(TableContents, HasEveryKeyOnceWithBothLanguagesExceptTheEnglishOnlyOnes) {
    const auto rows = BuiltInStringRows();
    std::set<std::string> keys;
    for (const StringRow& row : rows) {
        EXPECT_TRUE(keys.insert(row.key).second) << "repeated key: " << row.key;
        const bool englishOnly = kEnglishOnlyKeys.contains(row.key);
        // Only the English-only keys may lack French text, and every other key must have it.
        EXPECT_EQ(row.french == nullptr, englishOnly) << row.key;
    }
    // The 667 keys of the original table plus the rows added for this program.
    const std::size_t expected = 667u + AddedStringRows().size();
    // Keys are counted from the set, so a repeated key, already reported above, does not raise the
    // total.
    EXPECT_EQ(keys.size(), expected);

    const StringTable& table = GlobalStringTable();
    // The built table must hold one English entry per row. A row lost or merged while building
    // shows up as a size mismatch.
    EXPECT_EQ(table.size(UiLanguage::English), expected);
    for (const StringRow& row : rows) {
        EXPECT_NE(table.find(UiLanguage::English, row.key), nullptr) << row.key;
        // A French lookup must succeed exactly when the row carries French text.
        EXPECT_EQ(table.find(UiLanguage::French, row.key) != nullptr, row.french != nullptr)
            << row.key;
    }
}

TEST_F(TableContents, EnglishTextIsTheKeyExceptForSymbolicAndRewordedKeys) {
    for (const StringRow& row : BuiltInStringRows()) {
        // A null English text means the key itself is the English text, so such a row does not
        // count as differing.
        const bool differs = row.english != nullptr && std::string_view(row.english) != row.key;
        EXPECT_EQ(differs, IsSymbolicKey(row.key) || kRewordedKeys.contains(row.key)) << row.key;
    }
}

// Formats are filled with printf-style calls, so a translation with a dropped, added or reordered
// conversion would print garbage or crash.
TEST_F(TableContents, FrenchTextsKeepTheFormatConversionsInOrder) {
    for (const StringRow& row : BuiltInStringRows()) {
        if (row.french == nullptr) continue;
        // As above, a null English text falls back to the key.
        const char* english = row.english != nullptr ? row.english : row.key;
        // Whole ordered lists are compared, so a swapped pair such as "%d of %s" against "%s of
        // %d" fails, not only a changed count.
        EXPECT_EQ(PrintfPlaceholders(row.french), PrintfPlaceholders(english))
            << "key: " << row.key << "\nfrench: " << row.french;
    }
}

TEST_F(TableContents, FrenchTextsKeepShortcutsMnemonicsAndSurroundingSpaces) {
    for (const StringRow& row : BuiltInStringRows()) {
        if (row.french == nullptr || IsSymbolicKey(row.key)) continue;
        const std::string_view key(row.key);
        const std::string_view french(row.french);
        const auto tab = key.find('\t');
        // Everything from the tab onward is the shortcut, for example "\tCtrl+O", and it must
        // match the key byte for byte. A key without a tab must not gain one in French.
        if (tab != std::string_view::npos) {
            const auto frenchTab = french.find('\t');
            // ASSERT ends the case here, because substr at npos would throw std::out_of_range.
            ASSERT_NE(frenchTab, std::string_view::npos) << key;
            EXPECT_EQ(french.substr(frenchTab), key.substr(tab)) << key;
        } else {
            EXPECT_EQ(french.find('\t'), std::string_view::npos) << key;
        }
        // Only the presence of a mnemonic "&" is compared. Its letter and position may change, as
        // in "&Open..." to "&Ouvrir...".
        EXPECT_EQ(key.find('&') != key.npos, french.find('&') != french.npos) << key;
        // Leading and trailing spaces must match. For example, "Downloaded: " is followed by a
        // value, and "Téléchargé : " keeps that trailing space.
        EXPECT_EQ(key.ends_with(' '), french.ends_with(' ')) << key;
        EXPECT_EQ(key.starts_with(' '), french.starts_with(' ')) << key;
        // The French text must have as many newlines as the key, so multi-line messages keep their
        // line count.
        EXPECT_EQ(std::count(key.begin(), key.end(), '\n'),
                  std::count(french.begin(), french.end(), '\n'))
            << key;
    }
}

// One expected pair of texts per key, compared with the result of Translate in each language.
struct FixedRow {
    const char* key;
    const char* english;
    const char* french;
};

TEST_F(TableContents, FixedRowsHaveTheirExactTexts) {
    const FixedRow rows[] = {
        {"BTN_OK", "OK", "OK"},
        {"BTN_CANCEL", "Cancel", "Annuler"},
        {"BTN_CLOSE", "Close", "Fermer"},
        {"BTN_SAVE", "Save", "Enregistrer"},
        {"BTN_DELETE", "Delete", "Supprimer"},
        {"BTN_ADD", "Add", "Ajouter"},
        {"BTN_EDIT", "Edit", "Modifier"},
        {"BTN_REMOVE", "Remove", "Retirer"},
        {"BTN_YES", "Yes", "Oui"},
        {"BTN_NO", "No", "Non"},
        {"BTN_BROWSE", "Browse...", "Parcourir..."},
        {"LANG_ENGLISH", "English", "Anglais"},
        {"LANG_FRENCH", "French", "Français"},
        {"KEY_MOD_CTRL", "Ctrl", "Ctrl"},
        {"KEY_MOD_SHIFT", "Shift", "Maj"},
        {"KEY_MOD_ALT", "Alt", "Alt"},
        {"(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
         "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
         "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
        {"&File", "&File", "&Fichier"},
        {"&Open...\tCtrl+O", "&Open...\tCtrl+O", "&Ouvrir...\tCtrl+O"},
        {"%d results", "%d results", "%d résultats"},
        {"Removed %d cached files.", "Removed %d cached files.", "%d fichiers en cache supprimés."},
        {"Downloading: %.1f MB / %.1f MB (%d%%)", "Downloading: %.1f MB / %.1f MB (%d%%)",
         "Téléchargement : %.1f Mo / %.1f Mo (%d %%)"},
        {"Downloaded: ", "Downloaded: ", "Téléchargé : "},
        {"Language change will fully apply after restart.",
         "Language change will fully apply after restart.",
         "Le changement de langue sera pleinement appliqué après redémarrage."},
        {"Playing", "Playing", "Lecture"},
        {"Effects activated", "Effects activated", "Effects activated"},
        {"Preparing download...", "Preparing download...", "Preparing download..."},
    };
    // The language is switched before each lookup, so each row is checked in both languages. The
    // English-only rows must give their English text under French too.
    for (const FixedRow& row : rows) {
        SetLanguage("en");
        EXPECT_EQ(Translate(row.key), row.english) << row.key;
        SetLanguage("fr");
        EXPECT_EQ(Translate(row.key), row.french) << row.key;
    }
}

}  // namespace
}  // namespace corvellum
