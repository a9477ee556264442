/*
 * Tests reading PLS files through LoadPls and through the generic LoadPlaylist. Entries come only
 * from a "[playlist]" section, whose name and keys are matched case-insensitively. Keys File1,
 * File2 and so on are looked up by number, stopping at the first one that is missing or empty, and
 * at most 1000 are read. Each value is decoded and resolved like an M3U line.
 */
#include "playlist/pls_file.h"

#include <gtest/gtest.h>

#include "playlist/playlist_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::TempDir;
using test::WriteFile;
using Entries = std::vector<std::string>;

// The trailing slash lets fixture file names be appended directly.
const std::string kFixtures = std::string(CORVELLUM_FIXTURES_DIR) + "/playlists/";

TEST(LoadPls, RealWorldFiles) {
    Entries bassdrive = LoadPlaylist(kFixtures + "totem_BassDrive_radio.pls");
    ASSERT_EQ(bassdrive.size(), 12u);
    EXPECT_EQ(bassdrive.front(), "http://shouthostdirect16.streams.bassdrive.com:8200");
    EXPECT_EQ(bassdrive.back(), "http://us-tx1.streams.bassdrive.com:9000");

    // Lower-case keys; numbering jumps from 11 to 14, so reading stops after file11.
    Entries lower = LoadPlaylist(kFixtures + "totem_absoluteradio_lowercase_keys.pls");
    // Reading stops after file11 because there is no file12, so the later keys are never reached.
    ASSERT_EQ(lower.size(), 11u);
    EXPECT_EQ(lower[0], "http://network.absoluteradio.co.uk/core/audio/ogg/live.pls?service=vr");
    EXPECT_EQ(lower[10], "http://wknc.sma.ncsu.edu:8000/wknchq.ogg.m3u");

    // These lines are compared as whole lists, so both the content and the order of the entries
    // are checked.
    EXPECT_EQ(LoadPlaylist(kFixtures + "playlistsnet_polish_missing_keys.pls"),
              (Entries{"http://stream3.polskieradio.pl:8902/",
                       "http://stream.polskastacja.pl/ps43_mp3?player_group=PS_EXT_MP3",
                       "/home/uzytkownik/muzyka-1.mp3"}));
    // Keys are looked up by number, not by position; File4 is a relative name.
    EXPECT_EQ(
        LoadPlaylist(kFixtures + "playlistsnet_out_of_order_keys.pls"),
        (Entries{"http://stream3.polskieradio.pl:8902/",
                 "http://stream.polskastacja.pl/ps43_mp3?player_group=PS_EXT_MP3",
                 "/home/uzytkownik/muzyka-1.mp3", kFixtures + "Weird Al - This Is The Life.mp3"}));
    // A file that yields no entries gives an empty list rather than an error.
    EXPECT_TRUE(LoadPlaylist(kFixtures + "totem_empty.pls").empty());
}

TEST(LoadPls, StopsAtTheFirstMissingOrEmptyKey) {
    TempDir dir;
    // File3 is missing, so reading stops after File2 and File4 is never reached.
    WriteFile(dir / "gap.pls", "[playlist]\nFile1=/a.mp3\nFile2=/b.mp3\nFile4=/d.mp3\n");
    EXPECT_EQ(LoadPls((dir / "gap.pls").string()), (Entries{"/a.mp3", "/b.mp3"}));
    // Spaces around "=" and the surrounding quotes are removed from the value. The empty FILE2
    // ends reading, so File3 is ignored.
    WriteFile(dir / "empty.pls", "[Playlist]\nfile1 = \"/a b.mp3\" \nFILE2=\nFile3=/c.mp3\n");
    EXPECT_EQ(LoadPls((dir / "empty.pls").string()), Entries{"/a b.mp3"});
    // Keys before any section header are not read, and neither are keys in a section with another
    // name.
    WriteFile(dir / "nosection.pls", "File1=/a.mp3\n[other]\nFile1=/b.mp3\n");
    EXPECT_TRUE(LoadPls((dir / "nosection.pls").string()).empty());
}

TEST(LoadPls, ReadsAtMostOneThousandKeys) {
    TempDir dir;
    std::string bytes = "[playlist]\r\n";
    // 1200 keys are written, but only File1 through File1000 come back.
    for (int n = 1; n <= 1200; ++n)
        bytes += "File" + std::to_string(n) + "=/t" + std::to_string(n) + ".mp3\r\n";
    WriteFile(dir / "many.pls", bytes);
    Entries got = LoadPls((dir / "many.pls").string());
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got.back(), "/t1000.mp3");
}

TEST(LoadPls, DecodesAndResolvesValuesLikeM3uLines) {
    TempDir dir;
    // The backslash becomes a path separator, and the relative name is resolved against the
    // playlist's folder. A byte that is not valid UTF-8 is re-encoded as UTF-8. The 5000-character
    // value is dropped without ending the read, and the ftp URL is kept unchanged.
    WriteFile(dir / "a.pls", "[playlist]\nFile1=sub\\caf\xE9.mp3\nFile2=/" +
                                 std::string(5000, 'x') + "\nFile3=ftp://h/x.mp3\n");
    EXPECT_EQ(LoadPls((dir / "a.pls").string()),
              (Entries{(dir / "sub/caf\xC3\xA9.mp3").string(), "ftp://h/x.mp3"}));
    // A playlist file that does not exist gives an empty list.
    EXPECT_TRUE(LoadPls((dir / "missing.pls").string()).empty());
}

}  // namespace
}  // namespace corvellum
