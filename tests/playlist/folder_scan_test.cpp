/*
 * Checks the folder scan: ScanFolder appends every audio file of a tree to a list, by extension
 * and without regard to case, and skips folders named like files, FIFOs, symbolic links,
 * unreadable folders and anything below depth 32. SortScannedPaths orders paths as a file manager
 * does: numbers by value, case folded, folder by folder, with a fixed tiebreak. ExpandToFolder
 * gives the audio files of one folder, without its subfolders, sorted, with the index of the
 * requested file, and falls back to the path alone. ScanFolderSorted scans a tree and sorts what
 * it appends.
 */
#include "playlist/folder_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Takes a copy, so directory order cannot affect a comparison.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ScanFolder, TakesAudioFilesOfTheWholeTreeAndNothingElse) {
    TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "b/c");
    WriteFile(dir / "a.mp3", "x");
    WriteFile(dir / "notes.txt", "x");
    WriteFile(dir / "cover.jpg", "x");
    WriteFile(dir / "b/Two.OGG", "x");
    WriteFile(dir / "b/c/three.flac", "x");
    fs::create_directory(dir / "folder.mp3");  // a folder named like a file is only a folder
    mkfifo((dir / "pipe.mp3").c_str(), 0600);  // opening it later would block playback

    // The list already holds an entry, to show the scan appends after it instead of clearing.
    std::vector<std::string> out = {"kept"};
    ScanFolder(root, out);
    EXPECT_EQ(out.front(), "kept");
    out.erase(out.begin());
    // Kept are the mixed-case ".OGG" and the nested ".flac"; the text and image files, the folder
    // named "folder.mp3" and the FIFO are all left out.
    EXPECT_EQ(Sorted(out),
              Sorted({root + "/a.mp3", root + "/b/Two.OGG", root + "/b/c/three.flac"}));

    std::vector<std::string> withSlash;
    ScanFolder(root + "/", withSlash);
    EXPECT_EQ(Sorted(withSlash), Sorted(out)) << "a trailing slash must not double the separator";
}

TEST(ScanFolder, SkipsSymbolicLinksSoLoopsEnd) {
    TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "music/sub");
    WriteFile(dir / "music/sub/song.mp3", "x");
    // Following this link would descend into "music" again forever.
    fs::create_directory_symlink(dir / "music", dir / "music/sub/loop");
    // Following this one would list the song twice, and the file link below would add an alias, so
    // only the real path may appear.
    fs::create_directory_symlink(dir / "music/sub", dir / "music/again");
    fs::create_symlink(dir / "music/sub/song.mp3", dir / "music/alias.mp3");

    std::vector<std::string> out;
    ScanFolder(root + "/music", out);
    EXPECT_EQ(out, std::vector<std::string>{root + "/music/sub/song.mp3"});
}

TEST(ScanFolder, StopsBelowLevel32OfADeepTree) {
    TempDir dir;
    fs::path level = dir.path();
    // Writes levelN.mp3 at depth N for N from 0 to 40, 41 files in all.
    for (int depth = 0; depth <= 40; ++depth) {
        WriteFile(level / ("level" + std::to_string(depth) + ".mp3"), "x");
        level /= "d";
        fs::create_directory(level);
    }
    std::vector<std::string> out;
    ScanFolder(dir.path().string(), out);
    // The root counts as level 0, so levels 0 to 32 give 33 files and level 33 is the first left
    // out.
    ASSERT_EQ(out.size(), 33u);  // levels 0..32
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [](const std::string& p) { return p.ends_with("/level32.mp3"); }));
    EXPECT_FALSE(std::any_of(out.begin(), out.end(),
                             [](const std::string& p) { return p.ends_with("/level33.mp3"); }));
}

TEST(ScanFolder, MissingOrUnreadableFoldersGiveNothing) {
    TempDir dir;
    std::vector<std::string> out;
    ScanFolder((dir / "missing").string(), out);
    // An empty path is treated like a missing folder.
    ScanFolder("", out);
    EXPECT_TRUE(out.empty());

    fs::create_directories(dir / "open");
    fs::create_directories(dir / "locked");
    WriteFile(dir / "open/ok.mp3", "x");
    WriteFile(dir / "locked/hidden.mp3", "x");
    chmod((dir / "locked").c_str(), 0);
    // The scan goes on past the locked folder and still finds "open/ok.mp3".
    ScanFolder(dir.path().string(), out);
    chmod((dir / "locked").c_str(), 0700);
    // The skip comes after the permission is restored, so the temporary folder can still be
    // removed.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    EXPECT_EQ(out, std::vector<std::string>{(dir / "open/ok.mp3").string()});
}

TEST(SortScannedPaths, OrdersAsAFileManagerDoes) {
    const struct {
        const char* what;
        std::vector<std::string> sorted;  // the expected order; sorted from its reverse
    } cases[] = {
        {"numbers by value",
         {"/m/1 track.mp3", "/m/2 track.mp3", "/m/10 track.mp3", "/m/100 track.mp3"}},
        {"case does not matter", {"/m/apple.mp3", "/m/Banana.mp3", "/m/cherry.mp3", "/m/Date.mp3"}},
        {"names equal but for case or zeros keep one order",
         {"/m/01.mp3", "/m/1.mp3", "/m/Song.wav", "/m/song.wav"}},
        {"numbers inside names",
         {"/m/Disc 2/Track 9.mp3", "/m/Disc 2/track 10.mp3", "/m/disc 10/Track 1.mp3"}},
        {"folder by folder", {"/m/a/z.mp3", "/m/a b.mp3", "/m/a.mp3", "/m/b.mp3"}},
        {"accented capitals fold", {"/m/\xC3\xA9mile.mp3", "/m/\xC3\x89milie.mp3"}},
    };
    for (const auto& c : cases) {
        // The input is the expected order reversed, so the sort must move every element.
        std::vector<std::string> paths(c.sorted.rbegin(), c.sorted.rend());
        SortScannedPaths(paths);
        EXPECT_EQ(paths, c.sorted) << c.what;
    }
}

TEST(ExpandToFolder, GivesTheFoldersAudioFilesStartingAtTheFile) {
    TempDir dir;
    const std::string root = dir.path().string();
    for (const char* name : {"01.mp3", "02.flac", "03.ogg", "clip.mp4", "Song.wav", "song.wav"}) {
        WriteFile(dir / name, "x");
    }
    fs::create_directory(dir / "sub.mp3");
    WriteFile(dir / "sub.mp3/deeper.mp3", "x");

    // The folder holds "Song.wav" and "song.wav"; the start index picks the exact match, 4, not
    // the first equal-but-for-case name.
    FolderExpansion e = ExpandToFolder(root + "/song.wav");
    // The video, the folder "sub.mp3" and the file inside it are all left out: only audio files
    // directly in the folder count.
    EXPECT_EQ(e.entries,
              (std::vector<std::string>{root + "/01.mp3", root + "/02.flac", root + "/03.ogg",
                                        root + "/Song.wav", root + "/song.wav"}));
    EXPECT_EQ(e.startIndex, 4);

    FolderExpansion video = ExpandToFolder(root + "/clip.mp4");
    EXPECT_EQ(video.entries.size(), 5u);
    // The video is not in the list, so playback starts at index 0.
    EXPECT_EQ(video.startIndex, 0);
}

// Names written in shuffled order: the folder lists them in its own order (creation order,
// hash order), and the result must not depend on it.
TEST(ScanFolderSorted, ExpansionAndFolderScansComeOutSorted) {
    TempDir dir;
    const std::string root = dir.path().string();
    const std::vector<std::string> shuffled = {"07 g.mp3", "02 b.mp3", "10 j.mp3", "01 a.mp3",
                                               "05 e.mp3", "09 i.mp3", "03 c.mp3", "08 h.mp3",
                                               "04 d.mp3", "06 f.mp3", "B.mp3",    "a.mp3"};
    for (const std::string& name : shuffled) WriteFile(dir / name, "x");
    fs::create_directory(dir / "05 sub");
    WriteFile(dir / "05 sub/z.mp3", "x");
    WriteFile(dir / "05 sub/y.mp3", "x");
    std::vector<std::string> files;
    for (const std::string& name : shuffled) files.push_back(root + "/" + name);
    std::sort(files.begin(), files.end());
    // A plain byte sort puts "B.mp3" before "a.mp3" because capitals come first in byte order, and
    // the two are the last of twelve, so swapping 10 and 11 gives the order without case.
    std::swap(files[10], files[11]);  // "a.mp3" before "B.mp3": case does not count

    const FolderExpansion e = ExpandToFolder(root + "/05 e.mp3");
    EXPECT_EQ(e.entries, files);
    // The start index points at the requested file inside the sorted list.
    EXPECT_EQ(e.entries[static_cast<std::size_t>(e.startIndex)], root + "/05 e.mp3");

    std::vector<std::string> tree = files;
    tree.push_back(root + "/05 sub/y.mp3");
    tree.push_back(root + "/05 sub/z.mp3");
    std::sort(tree.begin(), tree.end());
    // With the two "05 sub" files sorted in among them, the same pair now sits at 12 and 13.
    std::swap(tree[12], tree[13]);
    std::vector<std::string> out = {"/kept/first.mp3"};
    ScanFolderSorted(root, out);
    ASSERT_EQ(out.size(), tree.size() + 1);
    EXPECT_EQ(out[0], "/kept/first.mp3");  // appended after what the list held
    EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.end()), tree);
}

TEST(ExpandToFolder, FallsBackToThePathItself) {
    TempDir dir;
    WriteFile(dir / "only.mp4", "x");
    const std::string video = (dir / "only.mp4").string();
    const std::string missing = (dir / "gone/x.mp3").string();
    // A bare relative name, a file in a missing folder and a lone video each come back as the only
    // entry, at index 0.
    for (const std::string& path : {std::string("bare.mp3"), missing, video}) {
        SCOPED_TRACE(path);
        FolderExpansion e = ExpandToFolder(path);
        EXPECT_EQ(e.entries, std::vector<std::string>{path});
        EXPECT_EQ(e.startIndex, 0);
    }
}

}  // namespace
}  // namespace corvellum
