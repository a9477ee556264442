#include <gtest/gtest.h>

#include <cmath>

#include "common/time_text.h"
#include "common/utf.h"

namespace corvellum {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5";  // café € 🎵
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"caf\u00e9 \u20ac \U0001F3B5");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    EXPECT_EQ(Utf16Length(text), 9u);  // the note takes a surrogate pair
}

TEST(Utf, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                      // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.bytes));
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.wide);
        EXPECT_EQ(ValidUtf8(c.bytes), Utf16ToUtf8(c.wide));
    }
    EXPECT_EQ(ValidUtf8("plain \xC3\xA9"), "plain \xC3\xA9");
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9"));
    EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");  // lone surrogate
}

TEST(Utf, TruncateNeverSplitsACharacter) {
    const std::string text =
        "ab\xF0\x9F\x8E\xB5"
        "c";  // a b 🎵 c = 5 units
    EXPECT_EQ(TruncateUtf16(text, 3), "ab");
    EXPECT_EQ(TruncateUtf16(text, 4), "ab\xF0\x9F\x8E\xB5");
    EXPECT_EQ(TruncateUtf16(text, 99), text);
    EXPECT_EQ(TruncateUtf16(text, 0), "");
}

TEST(Utf, CompareFollowsUtf16CodeUnits) {
    // U+FF21 sorts after U+1F3B5 by UTF-16 units (0xFF21 > 0xD83C) though not by code point.
    EXPECT_GT(CompareUtf16("\xEF\xBC\xA1", "\xF0\x9F\x8E\xB5"), 0);
    EXPECT_LT(CompareUtf16("B", "a"), 0);
    EXPECT_LT(CompareUtf16("ab", "abc"), 0);
    EXPECT_EQ(CompareUtf16("same", "same"), 0);
}

TEST(Utf, LegacyEncodings) {
    EXPECT_EQ(Cp1252ToUtf8("\x80 caf\xE9 \x93q\x94"),
              "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");
    EXPECT_EQ(Latin1ToUtf8("\x80\xE9"), "\xC2\x80\xC3\xA9");
}

TEST(TimeText, FormatsBelowAndAboveAnHour) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "0:00"},        {59.99, "0:59"},        {61, "1:01"}, {3599, "59:59"},
                          {3600, "1:00:00"},  {36061, "10:01:01"},    {-5, "0:00"}, {NAN, "0:00"},
                          {INFINITY, "0:00"}, {1e30, "1000000:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace corvellum
