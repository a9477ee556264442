/*
 * Tests how clipboard content becomes playlist entries. A text line is kept when it is a URL with
 * a recognised scheme or an existing audio file, and a folder expands to the audio files inside
 * it. A uri-list gives local paths decoded from file URIs. PasteEntries uses the text only when
 * the uri-list yields nothing. Real files are written to a temporary directory because entries are
 * checked against the file system.
 */
#include "playlist/paste_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;
using Entries = std::vector<std::string>;

// The order of a folder's expanded files is not fixed, so those entries are compared after
// sorting.
Entries Sorted(Entries v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(PasteEntriesFromText, UrlLinesAcrossBlankLines) {
    // CRLF and LF endings, blank lines, and spaces or tabs around a line are all removed before
    // the scheme check.
    EXPECT_EQ(
        PasteEntriesFromText("http://a.example/1\r\n\r\n  https://b.example/2\t\n\nrtsp://c/3"),
        (Entries{"http://a.example/1", "https://b.example/2", "rtsp://c/3"}));
    // The scheme test is case-sensitive, and unknown schemes are no entries.
    EXPECT_TRUE(PasteEntriesFromText("HTTP://a.example/1\nftp://x/y.mp3\nhello").empty());
}

TEST(PasteEntriesFromText, ExistingAudioFilesAndFolders) {
    TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "album/disc");
    WriteFile(dir / "album/disc/1.mp3", "x");
    WriteFile(dir / "album/2.ogg", "x");
    WriteFile(dir / "single.flac", "x");
    WriteFile(dir / "movie.mkv", "x");
    WriteFile(dir / "notes.txt", "x");
    // Of the five lines, the video file, the text file and the missing mp3 are dropped. The flac
    // file is kept, and the folder expands recursively, including its "disc" subfolder.
    const std::string text = root + "/single.flac\n" + root + "/movie.mkv\n" + root +
                             "/notes.txt\n" + root + "/missing.mp3\n" + root + "/album\n";
    Entries got = PasteEntriesFromText(text);
    // Entries keep the line order, so the flac file comes first and the folder's two files follow
    // it.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], root + "/single.flac");
    EXPECT_EQ(Sorted({got[1], got[2]}),
              Sorted({root + "/album/disc/1.mp3", root + "/album/2.ogg"}));
}

TEST(PasteEntriesFromUriList, LocalFilesAndFoldersFromAFileManager) {
    TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "My Music");
    WriteFile(dir / "My Music/caf\xC3\xA9.mp3", "x");
    WriteFile(dir / "clip.webm", "x");
    WriteFile(dir / "doc.pdf", "x");
    const std::string uris = "# copied\r\nfile://" + root + "/clip.webm\r\nfile://localhost" +
                             root + "/My%20Music\r\nfile://" + root + "/doc.pdf\r\nfile://" + root +
                             "/gone.mp3\r\nfile://otherhost" + root +
                             "/clip.webm\r\nhttp://radio.example/x.mp3\r\n";
    EXPECT_EQ(PasteEntriesFromUriList(uris),
              (Entries{root + "/clip.webm", root + "/My Music/caf\xC3\xA9.mp3"}));
}

TEST(LocalPathFromFileUri, DecodesEscapesAndRefusesWhatIsNoLocalPath) {
    // "%2x" is not a valid hex escape, so it stays as written. The scheme is matched
    // case-insensitively here, and a trailing "%" is kept literally.
    EXPECT_EQ(LocalPathFromFileUri("file:///a%20b/caf%C3%A9%2x.mp3"), "/a b/caf\xC3\xA9%2x.mp3");
    EXPECT_EQ(LocalPathFromFileUri("FILE:///x%"), "/x%");
    EXPECT_EQ(LocalPathFromFileUri("file://server/share/x.mp3"), "");
    // An escape that decodes to a NUL byte rejects the whole path rather than truncating it.
    EXPECT_EQ(LocalPathFromFileUri("file:///x%00y.mp3"), "");
    EXPECT_EQ(LocalPathFromFileUri("/plain/path.mp3"), "");
}

TEST(PasteEntries, TextOnlyWhenTheFileListGivesNothing) {
    TempDir dir;
    WriteFile(dir / "a.mp3", "x");
    const std::string uri = "file://" + (dir / "a.mp3").string();
    // The uri-list yields a file, so the text argument is ignored.
    EXPECT_EQ(PasteEntries(uri, "http://x.example/"), Entries{(dir / "a.mp3").string()});
    // The URI names no existing file, so the list yields nothing and the text is used.
    EXPECT_EQ(PasteEntries("file:///nonexistent.mp3", "http://x.example/"),
              Entries{"http://x.example/"});
    EXPECT_TRUE(PasteEntries("", "").empty());
}

}  // namespace
}  // namespace corvellum
