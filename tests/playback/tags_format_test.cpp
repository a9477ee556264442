/*
 * Checks that FormatTranslated fills printf-style placeholders from a typed argument list, left to
 * right. It also checks that a translated format whose placeholders differ from the English ones
 * still gives a fixed result.
 */
#include "playback/tags_format.h"

#include <gtest/gtest.h>

#include "i18n/translate.h"

namespace corvellum {
namespace {

TEST(FormatTranslated, FillsPlaceholdersInOrder) {
    EXPECT_EQ(FormatTranslated("%d kbps, %d Hz, %s", {128LL, 44100LL, std::string_view("stereo")}),
              "128 kbps, 44100 Hz, stereo");
    // The fraction is rounded, not cut: 127.5 under %.0f is expected as 128.
    EXPECT_EQ(FormatTranslated("%.0f kbps", {127.5}), "128 kbps");
    EXPECT_EQ(FormatTranslated("Volume %d%%", {50LL}), "Volume 50%");
    EXPECT_EQ(FormatTranslated("%02d:%02d", {3LL, 7LL}), "03:07");
    // Missing arguments drop their placeholder; a lone or unknown % stays as written.
    EXPECT_EQ(FormatTranslated("%d and %d", {1LL}), "1 and ");
    EXPECT_EQ(FormatTranslated("100%% sure %q", {}), "100% sure %q");
    EXPECT_EQ(FormatTranslated("ends with %", {}), "ends with %");
}

TEST(FormatTranslated, TranslationWithOtherPlaceholdersCannotMisreadArguments) {
    AddString("fr", "Test %d of %s", "%s sur %d %d %999999999999d");
    SetLanguage("fr");
    const std::string text = FormatTranslated("Test %d of %s", {3LL, std::string_view("five")});
    SetLanguage("en");
    // Each argument prints by its own type whatever the placeholder says. The integer 3 fills %s,
    // the string under %d gives 0, the missing third argument leaves nothing, and the oversized
    // width stays as written.
    EXPECT_EQ(text, "3 sur 0  %999999999999d");
}

}  // namespace
}  // namespace corvellum
