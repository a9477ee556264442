// Copied files as URIs, and the playlist a choice in the Open dialog becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/chosen_files.h"
#include "playlist/file_uri.h"
#include "playlist/m3u_file.h"
#include "playlist/paste_entries.h"
#include "support/temp_dir.h"

namespace corvellum::test {
namespace {

// The round trip only holds if a literal '%' is escaped, so "/100%" is not read back as an escape,
// and if '#' and '?' are escaped, so they are not taken as fragment or query; a tab and raw
// non-ASCII bytes must come back unchanged as well.
TEST(FileUri, EncodesWhatAUriCannotHoldAndDecodesBack) {
    EXPECT_EQ(FileUriFromPath("/music/my song.mp3"), "file:///music/my%20song.mp3");
    const std::vector<std::string> paths = {"/a b/c d.wav", "/100%/x.ogg", "/caf\xC3\xA9/#1?.mp3",
                                            "/tab\there.flac"};
    for (const std::string& path : paths) {
        EXPECT_EQ(LocalPathFromFileUri(FileUriFromPath(path)), path);
    }
    // Every URI in the list ends in CRLF, including the last one.
    EXPECT_EQ(UriListFromPaths({"/a b", "/c"}), "file:///a%20b\r\nfile:///c\r\n");
}

TEST(PlaylistFromChosenFiles, PlaylistFilesGiveTheirEntries) {
    TempDir dir;
    const std::string list = (dir / "list.m3u").string();
    ASSERT_TRUE(SaveM3u(list, {"/x/one.mp3", "/x/two.mp3"}));

    // The second argument is the load-folder flag; a playlist file chosen alone yields its saved
    // entries, starting at index 0.
    FolderExpansion alone = PlaylistFromChosenFiles({list}, true);
    EXPECT_EQ(alone.entries, (std::vector<std::string>{"/x/one.mp3", "/x/two.mp3"}));
    EXPECT_EQ(alone.startIndex, 0);

    // Each playlist file's entries are spliced in at its place among the chosen files, so the
    // chosen order is kept.
    FolderExpansion several = PlaylistFromChosenFiles({"/y/a.wav", list, "/y/b.wav"}, true);
    EXPECT_EQ(several.entries,
              (std::vector<std::string>{"/y/a.wav", "/x/one.mp3", "/x/two.mp3", "/y/b.wav"}));
}

TEST(PlaylistFromChosenFiles, OneFileExpandsToItsFolderOnlyWithLoadFolder) {
    TempDir dir;
    // Of these four files only a.wav and b.mp3 are audio, which is why each folder expansion below
    // has 2 entries.
    for (const char* name : {"a.wav", "b.mp3", "clip.mp4", "notes.txt"}) WriteFile(dir / name, "x");
    const std::string chosen = (dir / "b.mp3").string();

    FolderExpansion plain = PlaylistFromChosenFiles({chosen}, false);
    EXPECT_EQ(plain.entries, std::vector<std::string>{chosen});

    FolderExpansion folder = PlaylistFromChosenFiles({chosen}, true);
    ASSERT_EQ(folder.entries.size(), 2u);
    // startIndex is whatever position the chosen file takes in the expanded list, so the test
    // checks the entry it names rather than a fixed number.
    EXPECT_EQ(folder.entries[static_cast<std::size_t>(folder.startIndex)], chosen);

    // A video chosen alone is not among its folder's audio files: the list starts at 0.
    FolderExpansion video = PlaylistFromChosenFiles({(dir / "clip.mp4").string()}, true);
    EXPECT_EQ(video.entries.size(), 2u);
    EXPECT_EQ(video.startIndex, 0);
}

}  // namespace
}  // namespace corvellum::test
