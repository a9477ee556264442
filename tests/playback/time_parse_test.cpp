/*
 * Checks ParseJumpTime, which turns typed jump text into seconds or refuses it, and
 * ParseChapterTime, which reads chapter tag times and yields 0 for what it cannot read. The two
 * differ on fractions and on negative times, and both must read a decimal point whatever the C
 * numeric locale is.
 */
#include "playback/time_parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace corvellum {
namespace {

TEST(JumpTime, ParsesHoursMinutesThenMinutesThenSeconds) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"1:02:03", 3723},
        {"0:01:30", 90},
        {"2:30", 150},
        {"90", 90},
        {"1.5", 1.5},
        {" 1: 2", 62},
        {"1:02:03.9", 3723},
        {"2:30.5", 150},
        {"1:-30", 30},
        {"90abc", 90},
        {"+5", 5},
        {"0", 0},
        {"99999999999:00", 2147483647.0 * 60},
    };
    for (const auto& c : cases) {
        const std::optional<double> time = ParseJumpTime(c.text);
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*time, c.seconds) << c.text;
    }
}

TEST(JumpTime, RefusesTextThatDoesNotParseOrIsNegative) {
    // A result that is negative, not a number or has no leading digits is refused rather than
    // turned into 0.
    for (const char* text : {"", "abc", ":30", "-5", "-1:00", "nan", " ", "+-3", "1 :30x"}) {
        const std::optional<double> time = ParseJumpTime(text);
        // "1 :30x" reads as 1 second: scanf stops the "%d:" match at the space.
        if (std::string(text) == "1 :30x") {
            ASSERT_TRUE(time.has_value());
            EXPECT_DOUBLE_EQ(*time, 1);
            continue;
        }
        EXPECT_FALSE(time.has_value()) << text;
    }
}

TEST(ChapterTime, ReadsFractionalSecondsInEachForm) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"01:02:03.250", 3723.25},
        {"00:00:00.000", 0},
        {"1:30.5", 90.5},
        {"42.25", 42.25},
        {"bogus", 0},
        {"", 0},
        {"nan", 0},
        {"inf", 0},
        {"1:2:", 62},
        {"-1:00:00", -3600},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ParseChapterTime(c.text), c.seconds) << c.text;
    }
}

TEST(ChapterTime, DecimalPointDoesNotDependOnTheLocale) {
    // A French locale makes strtod and scanf expect a comma; chapter tags always use a point.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const double time = ParseChapterTime("00:00:01.5");
    const std::optional<double> jump = ParseJumpTime("2.5");
    // The locale is restored before the assertions, so a failure cannot leave the decimal comma
    // set for later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(time, 1.5);
    ASSERT_TRUE(jump.has_value());
    EXPECT_DOUBLE_EQ(*jump, 2.5);
}

}  // namespace
}  // namespace corvellum
