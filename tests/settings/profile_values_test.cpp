/*
 * Tests the helpers that turn profile text into numbers and strings and back. ParseProfileInt and
 * ParseAtof read a leading number and ignore the rest. ReadProfileInt, ReadProfileFloat and
 * ReadProfileString look a key up in an IniDocument and apply defaults and length limits.
 * FormatFixed writes decimals, and NumberedEntries collects keys made of a prefix and a number.
 */
#include "settings/profile_values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace corvellum {
namespace {

TEST(ProfileValuesTest, IntegersReadTheirLeadingDigits) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"12.9", 12},
        {"abc", 0},
        {"-", 0},
        {"0x10", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"- 5", 0},
    };
    // Only leading whitespace, one sign and decimal digits are read: 12.9 gives 12, 0x10 gives the
    // 0 before x, and a space after the sign gives 0. Values beyond the 32-bit range clamp to its
    // limits.
    for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.expected) << c.text;
}

TEST(ProfileValuesTest, MissingOrEmptyIntegerGivesDefault) {
    IniDocument doc = IniDocument::Parse("[S]\nEmpty=\nBad=x\n");
    EXPECT_EQ(ReadProfileInt(doc, "S", "Missing", 7), 7);
    EXPECT_EQ(ReadProfileInt(doc, "S", "Empty", 7), 7);
    // A key with non-numeric text gives 0, not the default; only a missing key, an empty key or a
    // missing section gives 7.
    EXPECT_EQ(ReadProfileInt(doc, "S", "Bad", 7), 0);
    EXPECT_EQ(ReadProfileInt(doc, "Nowhere", "Bad", 7), 7);
    // Any non-zero value counts as true, negative values included.
    EXPECT_TRUE(ReadProfileBool(IniDocument::Parse("[S]\nB=-3\n"), "S", "B", false));
}

TEST(ProfileValuesTest, FloatsParseLikeAtofInEveryLocale) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" -2.25x", -2.25}, {"abc", 0.0}, {"1,5", 1.0},
        {"nan", 0.0}, {"1e2", 100.0},     {"", 0.0},    {".5", 0.5},
    };
    // A French locale writes "," as decimal point; the file format must not follow it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // Under this locale, 1,5 stops at the comma and gives 1, nan reads as 0, 1e999 overflows to
    // infinity, and FormatFixed still writes a point.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseAtof(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(ParseAtof("1e999")));
    EXPECT_EQ(FormatFixed(1.25, 2), "1.25");
    EXPECT_EQ(FormatFixed(-0.04, 1), "-0.0");
    EXPECT_EQ(FormatFixed(12000, 1), "12000.0");
    EXPECT_EQ(FormatFixed(0.5, 3), "0.500");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ProfileValuesTest, FloatTextIsCutToItsBuffer) {
    // 31 characters fit the 32-character buffer; the digit after them is lost.
    std::string text = "0." + std::string(28, '0') + "19";
    IniDocument doc = IniDocument::Parse("[S]\nF=" + text + "\n");
    // Keeping 0., 28 zeros and the 1 gives 1e-29. A missing key parses the default text instead.
    EXPECT_DOUBLE_EQ(ReadProfileFloat(doc, "S", "F", "0"), 1e-29);
    EXPECT_DOUBLE_EQ(ReadProfileFloat(doc, "S", "Missing", "1.0"), 1.0);
}

TEST(ProfileValuesTest, StringsAreCutInUtf16UnitsWithoutSplittingCharacters) {
    // "é" is one UTF-16 unit, the emoji two.
    IniDocument doc = IniDocument::Parse("[S]\nA=ééééé\nB=ab\xF0\x9F\x8E\xB5\nC=\xFF\xFEok\nE=\n");
    // A limit of n keeps at most n-1 UTF-16 units, so three é fit in 4. For B, the emoji's two
    // units would make four, so it is left out whole, while a limit of 5 has room for it.
    EXPECT_EQ(ReadProfileString(doc, "S", "A", "", 4), "ééé");
    EXPECT_EQ(ReadProfileString(doc, "S", "B", "", 4), "ab");
    EXPECT_EQ(ReadProfileString(doc, "S", "B", "", 5), "ab\xF0\x9F\x8E\xB5");
    // Each invalid byte comes back as a three-byte replacement sequence before ok.
    EXPECT_EQ(ReadProfileString(doc, "S", "C", "", 64), "\xEF\xBF\xBD\xEF\xBF\xBDok");
    // Only a missing key takes the default; an empty one stays empty.
    EXPECT_EQ(ReadProfileString(doc, "S", "E", "gpu", 64), "");
    EXPECT_EQ(ReadProfileString(doc, "S", "Missing", "gpu", 64), "gpu");
}

TEST(ProfileValuesTest, NumberedEntriesIgnoreLookalikesAndHugeCounts) {
    IniDocument doc = IniDocument::Parse(
        "[P]\nTrack0=a\ntrack2=c\nTrack02=no\nTrackX=no\nTrack1999999999=far\nTrack2=dup\n");
    // Only a prefix plus a plain decimal number counts: track2 matches without case, Track02 and
    // TrackX do not, and the first Track2 wins over dup. The result is keyed by number, so
    // 1999999999 needs no huge container.
    auto entries = NumberedEntries(doc, "P", "Track", 2147483647);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "a");
    EXPECT_EQ(entries[2], "c");
    EXPECT_EQ(entries[1999999999], "far");
    // A count of 2 admits numbers 0 and 1, leaving only Track0; a negative count admits none.
    EXPECT_EQ(NumberedEntries(doc, "P", "Track", 2).size(), 1u);
    EXPECT_TRUE(NumberedEntries(doc, "P", "Track", -1).empty());
}

}  // namespace
}  // namespace corvellum
