/*
 * Tests AddRecentFile. It puts a local path at the front of the list and removes any earlier copy
 * with exactly the same, case-sensitive, text. It then trims the list to kMaxRecentFiles. Empty
 * entries and anything with a scheme, including file URIs, are never added.
 */
#include "playlist/recent_files.h"

#include <gtest/gtest.h>

namespace corvellum {
namespace {

using Entries = std::vector<std::string>;

TEST(AddRecentFile, MovesARepeatToTheTopAndKeepsOneCopy) {
    Entries recent;
    AddRecentFile(recent, "/m/a.mp3");
    AddRecentFile(recent, "/m/b.mp3");
    // Adding a.mp3 again moves it to the front instead of listing it twice.
    AddRecentFile(recent, "/m/a.mp3");
    EXPECT_EQ(recent, (Entries{"/m/a.mp3", "/m/b.mp3"}));
    // Linux names that differ by case are different files.
    AddRecentFile(recent, "/m/A.mp3");
    EXPECT_EQ(recent, (Entries{"/m/A.mp3", "/m/a.mp3", "/m/b.mp3"}));
}

TEST(AddRecentFile, TheEleventhFilePushesTheOldestOut) {
    Entries recent;
    // After the eleventh add, the oldest entry, 1.mp3, is dropped, which leaves 11 at the front
    // and 2 at the back.
    for (int i = 1; i <= 11; ++i) AddRecentFile(recent, "/m/" + std::to_string(i) + ".mp3");
    ASSERT_EQ(recent.size(), static_cast<std::size_t>(kMaxRecentFiles));
    EXPECT_EQ(recent.front(), "/m/11.mp3");
    EXPECT_EQ(recent.back(), "/m/2.mp3");
    // Re-playing one already listed keeps ten and drops none.
    AddRecentFile(recent, "/m/5.mp3");
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/m/5.mp3");
    EXPECT_EQ(recent.back(), "/m/2.mp3");
}

TEST(AddRecentFile, UrlsAndEmptyEntriesAreNeverListed) {
    Entries recent = {"/m/a.mp3"};
    // Each of these leaves the list exactly as it was.
    for (const char* e :
         {"", "http://radio.example/live", "rtsp://cam/stream", "file:///m/b.mp3"}) {
        AddRecentFile(recent, e);
    }
    EXPECT_EQ(recent, Entries{"/m/a.mp3"});
}

}  // namespace
}  // namespace corvellum
