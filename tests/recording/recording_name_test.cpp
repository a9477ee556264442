/*
 * Checks the pure naming helpers: template expansion against one fixed local time, the extension
 * chosen for each format index, and how an output folder and a free file name are found. March5
 * supplies a complete std::tm so that expansion never depends on the clock. Each case pairs a
 * template with the exact name it must yield.
 */
#include "audio/recording_name.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

// The time is 2024-03-05 14:07:09. tm_wday and tm_yday are set by hand because no mktime call
// normalises the struct, and %j prints tm_yday + 1, so 64 becomes "065".
std::tm March5() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_wday = 2;
    t.tm_yday = 64;
    return t;
}

TEST(RecordingName, ExpandsEnglishAndFrenchPlaceholdersAndStrftimeCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"rec_{year}{month}{day}", "rec_20240305"},
        {"%Y-%m-%d_%H-%M-%S", "2024-03-05_14-07-09"},
        {"{année}-{mois}-{jour}_{heure}-{minute}-{seconde}", "2024-03-05_14-07-09"},
        {"{annee} show {month}.{jour} at {hour}h{min}m{sec}s{second}",
         "2024 show 03.05 at 14h07m09s09"},
        {"day %j {day}{day}", "day 065 0505"},
        {"{unknown} stays", "{unknown} stays"},
    };
    for (const auto& [tmpl, name] : cases) {
        EXPECT_EQ(ExpandRecordingTemplate(tmpl, March5()), name) << tmpl;
    }
    // Format index 2 maps to ".ogg", and the extension is appended after expansion, not by it.
    EXPECT_EQ(std::string(ExpandRecordingTemplate("rec_{year}{month}{day}", March5())) +
                  RecordingExtension(2),
              "rec_20240305.ogg");
}

TEST(RecordingName, NamesNeverLeaveTheirFolder) {
    // Every slash becomes an underscore, including the ones %D produces, so "03/05/24" ends up as
    // "03_05_24".
    EXPECT_EQ(ExpandRecordingTemplate("../../{year}/%D", March5()), ".._.._2024_03_05_24");
    EXPECT_EQ(ExpandRecordingTemplate("/etc/passwd", March5()), "_etc_passwd");
    // Nothing usable left: the default template's name.
    EXPECT_EQ(ExpandRecordingTemplate("", March5()), "2024-03-05_14-07-09");
    // A 300-character name falls back to the default name, just like the empty template, while a
    // 255-character name is kept as it is.
    EXPECT_EQ(ExpandRecordingTemplate(std::string(300, 'a'), March5()), "2024-03-05_14-07-09");
    EXPECT_EQ(ExpandRecordingTemplate(std::string(255, 'a'), March5()), std::string(255, 'a'));
}

TEST(RecordingName, ExtensionsAndFolders) {
    const char* expected[] = {".wav", ".mp3", ".ogg", ".flac", ".wav", ".wav"};
    const int formats[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(RecordingExtension(formats[i]), expected[i]);

    test::TempDir dir;
    EXPECT_EQ(RecordingFolder(dir.path().string() + "/"), dir.path().string() + "/");
    EXPECT_EQ(UniqueRecordingPath(dir.path().string() + "/", "a", ".wav"), dir / "a.wav");
    test::WriteFile(dir / "a.wav", "x");
    test::WriteFile(dir / "a_2.wav", "x");
    // With a.wav and a_2.wav taken, the counter moves on to _3. The folder is given here without a
    // trailing slash and still joins correctly.
    EXPECT_EQ(UniqueRecordingPath(dir.path(), "a", ".wav"), dir / "a_3.wav");
}

}  // namespace
}  // namespace corvellum
