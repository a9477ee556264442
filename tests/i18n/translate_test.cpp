// Lookup order, fallback and language selection of Translate.
#include "i18n/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace corvellum {
namespace {

// Builds the global table once per suite and resets the language after each test, since both are
// shared by every test.
class TranslateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildStringTable(); }
    void TearDown() override { SetLanguage("en"); }
};

TEST_F(TranslateTest, MenuItemKeepsItsShortcutInFrench) {
    SetLanguage("fr");
    EXPECT_EQ(Translate("&Open...\tCtrl+O"), "&Ouvrir...\tCtrl+O");
    EXPECT_EQ(Translate("Play/Pause\tSpace"), "Lecture/Pause\tSpace");
    SetLanguage("en");
    EXPECT_EQ(Translate("&Open...\tCtrl+O"), "&Open...\tCtrl+O");
}

TEST_F(TranslateTest, EnglishOnlyKeyIsEnglishInFrench) {
    SetLanguage("fr");
    EXPECT_EQ(Translate("Effects activated"), "Effects activated");
}

TEST_F(TranslateTest, KeyWithoutEntryIsShownAsWritten) {
    for (const char* language : {"en", "fr"}) {
        SetLanguage(language);
        EXPECT_EQ(Translate("Some label nobody translated:"), "Some label nobody translated:");
        // A text that reads as French but has no entry also comes back unchanged in both
        // languages.
        EXPECT_EQ(Translate("Lecture en cours, très bien"), "Lecture en cours, très bien");
        EXPECT_EQ(Translate(""), "");
    }
}

TEST_F(TranslateTest, OtherLanguageIsTriedBeforeTheKey) {
    // AddString writes to the global table, which the later tests of this suite still see. The key
    // has no English entry, so under English the French entry is used before the key itself.
    AddString("fr", "test: french only", "seulement en français");
    SetLanguage("en");
    EXPECT_EQ(Translate("test: french only"), "seulement en français");
}

TEST_F(TranslateTest, SymbolicKeysGiveTheTextOfTheLanguage) {
    SetLanguage("en");
    EXPECT_EQ(Translate("KEY_MOD_SHIFT"), "Shift");
    SetLanguage("fr");
    EXPECT_EQ(Translate("KEY_MOD_SHIFT"), "Maj");
}

TEST_F(TranslateTest, OnlyExactlyFrSelectsFrench) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // Matching is exact and case-sensitive. "FR" and "fr_FR" select English, as do an empty code
    // and null.
    const Case cases[] = {{"fr", "fr"},    {"en", "en"}, {"de", "en"},   {"FR", "en"},
                          {"fr_FR", "en"}, {"", "en"},   {nullptr, "en"}};
    for (const Case& c : cases) {
        SetLanguage("fr");  // start from French so a missed reset shows
        SetLanguage(c.code);
        EXPECT_EQ(CurrentLanguage(), c.expected) << (c.code ? c.code : "(null)");
        EXPECT_EQ(Translate("&File"), std::string(c.expected) == "fr" ? "&Fichier" : "&File")
            << (c.code ? c.code : "(null)");
    }
}

TEST_F(TranslateTest, NullOrUnusableKeyGivesEmptyText) {
    EXPECT_EQ(Translate(nullptr), "");
    EXPECT_EQ(TranslateUtf8(nullptr), "");
    // Invalid UTF-8 yields empty text instead of the key. This covers a lead byte followed by a
    // non-continuation byte as well as a sequence cut off at the end.
    EXPECT_EQ(Translate("bad \xC3\x28 byte"), "");
    EXPECT_EQ(Translate("truncated \xE2\x82"), "");
}

// The limit is in UTF-16 units: a character outside the BMP counts twice.
TEST_F(TranslateTest, FallbackKeyLimitIs511Utf16Units) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
    std::string fits;
    for (int i = 0; i < 255; ++i) fits += emoji;
    // The 255 emoji take 510 UTF-16 units, and the final "a" makes 511.
    fits += "a";  // 511 units, 256 characters
    EXPECT_EQ(Translate(fits.c_str()), fits);

    std::string tooLong;
    for (int i = 0; i < 256; ++i) tooLong += emoji;  // 512 units
    // One unit over the limit gives empty text, not a shortened key.
    EXPECT_EQ(Translate(tooLong.c_str()), "");

    EXPECT_EQ(Translate(std::string(511, 'x').c_str()), std::string(511, 'x'));
    EXPECT_EQ(Translate(std::string(512, 'x').c_str()), "");
}

TEST_F(TranslateTest, TableTextsAreReturnedWithoutCopying) {
    SetLanguage("fr");
    // Translate returns a reference. An entry from the table keeps its address even after a
    // fallback call in between.
    const std::string& first = Translate("Playing");
    Translate("another key without entry");
    EXPECT_EQ(&Translate("Playing"), &first);
    EXPECT_EQ(first, "Lecture");
}

TEST_F(TranslateTest, FallbackBufferBelongsToTheCallingThread) {
    // A fallback result lives in a buffer of the calling thread. The other thread's fallback
    // therefore leaves `mine` intact, while a later fallback on this thread would overwrite it.
    const std::string& mine = Translate("text of the test thread");
    std::string seenByOther;
    std::thread other([&] { seenByOther = Translate("text of another thread"); });
    other.join();
    EXPECT_EQ(seenByOther, "text of another thread");
    EXPECT_EQ(mine, "text of the test thread");
}

TEST_F(TranslateTest, TranslateUtf8CopiesTheResult) {
    SetLanguage("fr");
    std::string copy = TranslateUtf8("Downloaded: ");
    EXPECT_EQ(copy, "Téléchargé : ");
    // The next Translate call reuses this thread's fallback buffer, so only the copy still holds
    // "first fallback" afterwards.
    std::string fallback = TranslateUtf8("first fallback");
    Translate("second fallback");
    EXPECT_EQ(fallback, "first fallback");
}

TEST(AddStringTest, ReplacesAndIgnoresUnknownLanguagesAndNulls) {
    StringTable table;
    // A second add for the same language and key replaces the first. The unknown codes "de" and ""
    // are ignored, so "Stop" ends up with one French entry and no English one.
    table.add("fr", "Stop", "Arrêter");
    table.add("fr", "Stop", "Arrêt");
    table.add("de", "Stop", "Halt");
    table.add("", "Stop", "nothing");
    ASSERT_NE(table.find(UiLanguage::French, "Stop"), nullptr);
    EXPECT_EQ(*table.find(UiLanguage::French, "Stop"), "Arrêt");
    EXPECT_EQ(table.find(UiLanguage::English, "Stop"), nullptr);
    EXPECT_EQ(table.size(UiLanguage::French), 1u);
    // The count is 1 even though "Stop" was added twice.
    EXPECT_EQ(table.distinctKeyCount(), 1u);

    // The global table is built so the count below comes from a filled table. Each null argument
    // and the unknown language "es" must leave that count unchanged.
    BuildStringTable();
    const std::size_t before = GlobalStringTable().distinctKeyCount();
    AddString(nullptr, "k", "t");
    AddString("fr", nullptr, "t");
    AddString("fr", "test: null text", nullptr);
    AddString("es", "test: spanish", "texto");
    EXPECT_EQ(GlobalStringTable().distinctKeyCount(), before);
}

}  // namespace
}  // namespace corvellum
