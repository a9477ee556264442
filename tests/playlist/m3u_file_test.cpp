/*
 * Checks M3U playlists: loading skips header and comment lines, blanks and surrounding whitespace,
 * turns backslashes into slashes in relative entries, and puts relative entries under the
 * playlist's folder. Drive-letter paths, absolute paths and URLs are kept as they stand, and a
 * folder line becomes its sorted audio files. Each line is decoded on its own, as UTF-8 or else
 * Windows-1252. Lines that are too long or hold a NUL are dropped, and unreadable or garbage input
 * gives an empty or partial list, never a failure. Saving writes a BOM, a header and CRLF lines,
 * replaces any earlier file, and loads back to the same entries.
 */
#include "playlist/m3u_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "playlist/playlist_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Entries = std::vector<std::string>;

// The folder comes from a macro set at build time; relative fixture entries are expected under
// this path.
const std::string kFixtures = std::string(CORVELLUM_FIXTURES_DIR) + "/playlists/";

TEST(LoadM3u, RealWorldFiles) {
    struct Case {
        const char* file;
        Entries entries;
    };
    // Each fixture is named for its quirk, such as CRLF with tabs, no final newline, a missing
    // header, a BOM or a Latin-1 path; only the entry lines are expected, with every "#" line
    // dropped.
    const Case cases[] = {
        {"totem_extinf_crlf_tabs.m3u",
         {"http://media.ArtistServer.com/tracks/23985/21898/1/1/5e302b19727b666f5825/0/"
          "O_G_Money_-_Girl_Gotta_girlfriend_Feat_O_G_Money,_Snoop_Dogg.mp3"}},
        {"totem_radioclasica_no_final_newline.m3u",
         {"http://195.10.10.207/rtve/radioclasica.mp3?GKID=8b5081ecad8d11e2973900163e914f68"}},
        {"totem_freebox_no_header_extvlcopt.m3u",
         {"rtsp://mafreebox.freebox.fr/fbxtv_pub/stream?namespace=1&service=100004"}},
        {"totem_separator_extinf.m3u", {"http://www.icradio.com/media-icrfs2/226313.mp3"}},
        // Drive-letter paths are absolute: taken as they stand.
        {"playlistsnet_bom_extinf_windows_paths.m3u",
         {"D:\\Muzyka\\Andrea Bocelli\\04 Chiara.mp3",
          "D:\\Muzyka\\Andrea Bocelli\\01 Con Te Partiro.mp3",
          "D:\\Muzyka\\Andrea Bocelli\\04 E Chiove.mp3"}},
        {"playlistsnet_bom_no_header.m3u",
         {"D:\\Muzyka\\Andrea Bocelli\\04 Chiara.mp3",
          "D:\\Muzyka\\Andrea Bocelli\\01 Con Te Partiro.mp3",
          "D:\\Muzyka\\Andrea Bocelli\\04 E Chiove.mp3"}},
        // 0xF8 is not UTF-8: the line is read as Windows-1252 (U+00F8).
        {"playlistsnet_latin1_windows_path.m3u",
         {"M:\\R\xC3\xB6yksopp feat. Susanne Sundf\xC3\xB8r - Running To The Sea.mp3"}},
        // A relative entry, percent escapes and all, is put under the playlist's folder.
        {"playlistsnet_vlc_bom_percent_encoded.m3u",
         {kFixtures + "Aimer/%E6%98%A5%E3%81%AF%E3%82%86%E3%81%8F%20-%20marie/"
                      "01%20-%20%E6%98%A5%E3%81%AF%E3%82%86%E3%81%8F.flac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(LoadPlaylist(kFixtures + c.file), c.entries);
    }
}

TEST(LoadM3u, ResolvesEntriesAgainstThePlaylistFolder) {
    TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "lists");
    fs::create_directories(dir / "Album/CD1");
    WriteFile(dir / "Album/CD1/one.mp3", "x");
    WriteFile(dir / "Album/CD1/two.flac", "x");
    WriteFile(dir / "Album/CD1/info.txt", "x");
    // The lines mix CRLF and LF, padding, a tab-only line, a URL scheme in capitals, a folder
    // line, and a name that exists nowhere.
    WriteFile(dir / "lists/mix.m3u",
              "#EXTM3U\r\n"
              "  ..\\Music\\Song.mp3  \r\n"
              "sub/track.ogg\n"
              "C:\\Music\\x.mp3\n"
              "/abs/path.mp3\n"
              "\t\n"
              "HTTPS://radio.example/live\n"
              "ftp://host/file.mp3\n"
              "../Album/CD1\n"
              "x\n");
    Entries got = LoadM3u(root + "/lists/mix.m3u");
    // Nine entries: the tab-only line is dropped and the folder line becomes two files.
    ASSERT_EQ(got.size(), 9u);
    // Padding is trimmed and backslashes become slashes, and ".." is kept as written rather than
    // resolved.
    EXPECT_EQ(got[0], root + "/lists/../Music/Song.mp3");
    EXPECT_EQ(got[1], root + "/lists/sub/track.ogg");
    // A drive-letter path is not turned into a relative one, so its backslashes stay.
    EXPECT_EQ(got[2], "C:\\Music\\x.mp3");
    EXPECT_EQ(got[3], "/abs/path.mp3");
    // The scheme matches whatever its case and is not rewritten.
    EXPECT_EQ(got[4], "HTTPS://radio.example/live");
    EXPECT_EQ(got[5], "ftp://host/file.mp3");
    // The folder line became its audio files, sorted as the other scans are.
    EXPECT_EQ(got[6], root + "/lists/../Album/CD1/one.mp3");
    // "info.txt" in the same folder is left out.
    EXPECT_EQ(got[7], root + "/lists/../Album/CD1/two.flac");
    // A relative name is resolved even when no such file exists.
    EXPECT_EQ(got[8], root + "/lists/x");
}

TEST(LoadM3u, DecodesEachLineOnItsOwn) {
    TempDir dir;
    // One UTF-8 line, one Windows-1252 line (0x92 is a right quote, 0xE9 an e acute),
    // one line with an overlong UTF-8 form that strict decoding rejects.
    WriteFile(dir / "a.m3u", "/m/caf\xC3\xA9.mp3\n/m/it\x92s caf\xE9.mp3\n/m/\xC0\xAF.mp3\n");
    // The third line fails strict UTF-8, so it falls back to Windows-1252 like the second instead
    // of being dropped.
    EXPECT_EQ(LoadM3u((dir / "a.m3u").string()),
              (Entries{"/m/caf\xC3\xA9.mp3", "/m/it\xE2\x80\x99s caf\xC3\xA9.mp3",
                       "/m/\xC3\x80\xC2\xAF.mp3"}));
}

TEST(LoadM3u, SkipsOverlongAndNulLinesButKeepsTheRest) {
    TempDir dir;
    // The limit is 4095 bytes per line, the leading "/" included, so this line is the longest that
    // is kept.
    const std::string fits(4095 - 1, 'a');  // with the leading "/" exactly at the limit
    const std::string tooLong(10000, 'b');
    const std::string acrossReads(70000, 'c');  // longer than one read of the file
    const std::string withNul("/with\0nul.mp3", 13);
    // The 10000-byte line, the NUL line and the 70000-byte line are all dropped, while the last
    // line, with no newline after it, is kept.
    std::string bytes = "/first.mp3\n/" + fits + "\n/" + tooLong + "\n" + withNul + "\n/" +
                        acrossReads + "\r\n/last.mp3";
    WriteFile(dir / "a.m3u", bytes);
    EXPECT_EQ(LoadM3u((dir / "a.m3u").string()), (Entries{"/first.mp3", "/" + fits, "/last.mp3"}));
}

TEST(LoadM3u, ReadsLargeFilesAcrossReadBoundaries) {
    TempDir dir;
    // Opens with a BOM and header and gives every track an EXTINF line, none of which may become
    // an entry.
    std::string bytes = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (int i = 0; i < 100000; ++i) {
        bytes += "#EXTINF:1,T\r\n/music/track" + std::to_string(i) + ".mp3\r\n";
    }
    WriteFile(dir / "big.m3u8", bytes);
    Entries got = LoadM3u((dir / "big.m3u8").string());
    ASSERT_EQ(got.size(), 100000u);
    // Spot-checks the first entry, the last and a few in between for order and content.
    for (int i : {0, 1, 4095, 65535, 99999})
        EXPECT_EQ(got[i], "/music/track" + std::to_string(i) + ".mp3");
}

TEST(LoadM3u, UnreadableOrGarbageInputNeverFails) {
    TempDir dir;
    EXPECT_TRUE(LoadM3u((dir / "missing.m3u").string()).empty());
    // A folder, a FIFO and a file holding only a BOM all give an empty list, as does a missing
    // file.
    EXPECT_TRUE(LoadM3u(dir.path().string()).empty()) << "a folder is no playlist";
    ASSERT_EQ(mkfifo((dir / "pipe.m3u").c_str(), 0600), 0);
    EXPECT_TRUE(LoadM3u((dir / "pipe.m3u").string()).empty()) << "must not wait for a writer";
    WriteFile(dir / "bom_only.m3u", "\xEF\xBB\xBF");
    EXPECT_TRUE(LoadM3u((dir / "bom_only.m3u").string()).empty());

    // A fixed seed keeps the 1 MiB of random bytes, and so the result, the same on every run.
    std::mt19937 rng(7);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    WriteFile(dir / "garbage.m3u", garbage);
    Entries got = LoadM3u((dir / "garbage.m3u").string());
    // Random bytes include newlines, so some short lines survive as entries.
    EXPECT_FALSE(got.empty());
    for (const std::string& e : got) {
        // Relative entries get the folder path put in front, which is why its length is added to
        // the bound.
        EXPECT_LE(e.size(), 4 * 4095u + dir.path().string().size());  // decoding may widen
        EXPECT_EQ(e.find('\0'), std::string::npos);
        EXPECT_EQ(e.find('\n'), std::string::npos);
    }
}

TEST(SaveM3u, WritesBomHeaderAndCrLfLinesThatLoadBack) {
    TempDir dir;
    const Entries entries = {"/music/caf\xC3\xA9 #1.mp3", "http://radio.example/live?x=1",
                             "/music/\xE6\x98\xA5.flac"};
    const fs::path file = dir / "out.m3u";
    ASSERT_TRUE(SaveM3u(file, entries));
    // A "#" inside a name is written as it stands, since only a line starting with one is a
    // comment.
    EXPECT_EQ(ReadFile(file),
              "\xEF\xBB\xBF#EXTM3U\r\n/music/caf\xC3\xA9 #1.mp3\r\n"
              "http://radio.example/live?x=1\r\n/music/\xE6\x98\xA5.flac\r\n");
    EXPECT_EQ(LoadPlaylist(file.string()), entries);

    ASSERT_TRUE(SaveM3u(file, {"/other.mp3"}));  // replaces, does not append
    EXPECT_EQ(LoadPlaylist(file.string()), Entries{"/other.mp3"});
    // A missing folder is not created; saving just fails.
    EXPECT_FALSE(SaveM3u(dir / "no/such/folder/x.m3u", entries));
}

}  // namespace
}  // namespace corvellum
