// The YouTube cache as files: which file a video plays from, refresh files replacing the cached
// audio, the size, trimming oldest first while sparing the playing file, clearing, and the
// names downloads are saved under.
#include "youtube/youtube_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temp_dir.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class YouTubeCacheTest : public ::testing::Test {
  protected:
    // Writes `bytes` copies of 'x' and sets the modification time back by `ageMinutes`. Trimming
    // ranks files by that time.
    fs::path Put(const std::string& name, std::size_t bytes = 10, int ageMinutes = 0) {
        const fs::path file = dir_ / name;
        test::WriteFile(file, std::string(bytes, 'x'));
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() - std::chrono::minutes(ageMinutes));
        return file;
    }
    test::TempDir dir_;
};

// The environment variable is saved and restored, so other tests keep their own value.
TEST_F(YouTubeCacheTest, CacheFolderIsCreatedUnderTheXdgCacheHome) {
    const char* old = getenv("XDG_CACHE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    const fs::path folder = YouTubeCacheFolder();
    EXPECT_EQ(folder, dir_ / "cache/Corvellum/YouTubeCache");
    EXPECT_TRUE(fs::is_directory(folder));
    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

TEST_F(YouTubeCacheTest, CachedFileFollowsTheExtensionOrderAndRefusesOddIds) {
    EXPECT_TRUE(FindCachedFile(dir_.path(), "abc").empty());
    Put("yt-abc.opus");
    EXPECT_EQ(FindCachedFile(dir_.path(), "abc"), dir_ / "yt-abc.opus");
    // When both exist, the .mp3 file is found rather than the .opus one.
    Put("yt-abc.mp3");
    EXPECT_EQ(FindCachedFile(dir_.path(), "abc"), dir_ / "yt-abc.mp3");
    fs::create_directories(dir_ / "sub");
    Put("sub/yt-x.m4a");
    // An id containing "../" gives an empty result even though a matching file exists along that
    // path, and it is also refused for marking.
    EXPECT_TRUE(FindCachedFile(dir_ / "yt-", "../sub/yt-x").empty());
    EXPECT_FALSE(MarkCachedFileCurrent(dir_.path(), "../x"));
}

TEST_F(YouTubeCacheTest, RefreshReplacesTheCachedAudioAndWritesTheMarker) {
    Put("yt-abc.webm", 5);
    // A refresh is needed while there is neither a .v2 marker nor a waiting .refresh file, and
    // finalizing with no refresh file fails.
    EXPECT_TRUE(CachedFileNeedsRefresh(dir_.path(), "abc"));
    EXPECT_FALSE(FinalizeCacheRefresh(dir_.path(), "abc"));  // nothing waiting
    Put("yt-abc.refresh.m4a", 7);
    EXPECT_FALSE(CachedFileNeedsRefresh(dir_.path(), "abc"));  // one is already waiting
    // Finalizing moves the refresh file onto the cached name, keeping its extension (.m4a with 7
    // bytes), removes the old .webm and writes the .v2 marker.
    ASSERT_TRUE(FinalizeCacheRefresh(dir_.path(), "abc"));
    EXPECT_FALSE(fs::exists(dir_ / "yt-abc.webm"));
    EXPECT_FALSE(fs::exists(dir_ / "yt-abc.refresh.m4a"));
    EXPECT_EQ(FindCachedFile(dir_.path(), "abc"), dir_ / "yt-abc.m4a");
    EXPECT_EQ(fs::file_size(dir_ / "yt-abc.m4a"), 7u);
    EXPECT_TRUE(fs::exists(dir_ / "yt-abc.v2"));
    EXPECT_FALSE(CachedFileNeedsRefresh(dir_.path(), "abc"));
}

TEST_F(YouTubeCacheTest, SizeAndClearCountOnlyOurFiles) {
    EXPECT_EQ(GetCacheSize(dir_.path()), 0u);
    EXPECT_EQ(ClearCache(dir_.path()), 0);
    EXPECT_EQ(GetCacheSize(dir_ / "missing"), 0u);
    Put("yt-a.m4a", 100);
    Put("yt-a.v2", 0);
    Put("yt-b.refresh.mp3", 20);
    Put("notes.txt", 1000);
    fs::create_directories(dir_ / "yt-dir");
    Put("yt-dir/yt-c.m4a", 500);
    // Only "yt-" files at the top level are counted, so 100 + 0 + 20 = 120. notes.txt and the file
    // in the subfolder are skipped, and three files are cleared.
    EXPECT_EQ(GetCacheSize(dir_.path()), 120u);
    EXPECT_EQ(ClearCache(dir_.path()), 3);
    EXPECT_EQ(GetCacheSize(dir_.path()), 0u);
    EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "yt-dir/yt-c.m4a"));
}

TEST_F(YouTubeCacheTest, TrimDeletesOldestFirstDownToTheLimit) {
    const std::size_t kb600 = 600 * 1024;
    Put("yt-old.m4a", kb600, 30);
    Put("yt-mid.m4a", kb600, 20);
    Put("yt-new.m4a", kb600, 10);
    // A limit of 0 deletes nothing. 1800 KB fits in 2048 KB. With 1024 KB, deleting old leaves
    // 1200 KB and deleting mid leaves 600 KB, so two files are deleted and the next call deletes
    // none.
    EXPECT_EQ(TrimCache(dir_.path(), 0), 0);
    EXPECT_EQ(TrimCache(dir_.path(), 2), 0);  // 1800 KB fit in 2 MB
    EXPECT_EQ(TrimCache(dir_.path(), 1), 2);
    EXPECT_FALSE(fs::exists(dir_ / "yt-old.m4a"));
    EXPECT_FALSE(fs::exists(dir_ / "yt-mid.m4a"));
    EXPECT_TRUE(fs::exists(dir_ / "yt-new.m4a"));
    EXPECT_EQ(TrimCache(dir_.path(), 1), 0);
}

TEST_F(YouTubeCacheTest, TrimSparesThePlayingFileAndDownloadsInProgress) {
    const std::size_t kb600 = 600 * 1024;
    const fs::path playing = Put("yt-playing.m4a", kb600, 40);
    Put("yt-loading.m4a.part", kb600, 35);
    Put("yt-b.m4a", kb600, 20);
    Put("yt-c.m4a", kb600, 10);
    // The spared files still count toward the size. 2400 KB minus b is still 1800 KB, so c goes
    // too. Trimming stops at 1200 KB, above the limit, when only spared files remain.
    EXPECT_EQ(TrimCache(dir_.path(), 1, playing), 2);
    EXPECT_TRUE(fs::exists(playing));
    EXPECT_TRUE(fs::exists(dir_ / "yt-loading.m4a.part"));
    EXPECT_FALSE(fs::exists(dir_ / "yt-b.m4a"));
    EXPECT_FALSE(fs::exists(dir_ / "yt-c.m4a"));
}

TEST_F(YouTubeCacheTest, DownloadNamesNeverSkipAnotherVideoOfTheSameTitle) {
    // ':' '<' '>' become spaces and trailing space is trimmed, while '%' is kept. A title made
    // only of such characters becomes "video".
    EXPECT_EQ(FreeDownloadName(dir_.path(), "Live: 100% <remix>", "abc"), "Live  100%  remix");
    EXPECT_EQ(FreeDownloadName(dir_.path(), "\\/:*?", "abc"), "video");
    Put("Song.m4a");
    // An existing file with the plain title makes the next name take " [id]", and lookup matches
    // the exact name only.
    EXPECT_EQ(FreeDownloadName(dir_.path(), "Song", "abc"), "Song [abc]");
    EXPECT_EQ(FindDownloadedFile(dir_.path(), "Song"), dir_ / "Song.m4a");
    EXPECT_TRUE(FindDownloadedFile(dir_.path(), "Song [abc]").empty());
    // A long title keeps room for the id, cut between characters.
    std::string longTitle;
    // 200 two-byte "é" make 400 bytes, so the second name must be cut to at most 240 bytes and end
    // with the 14-byte " [abcdefghijk]". An even prefix length means no "é" was split.
    for (int i = 0; i < 200; ++i) longTitle += "é";
    const std::string first = FreeDownloadName(dir_.path(), longTitle, "abcdefghijk");
    Put(first + ".mp3");
    const std::string second = FreeDownloadName(dir_.path(), longTitle, "abcdefghijk");
    EXPECT_LE(second.size(), 240u);
    ASSERT_GT(second.size(), 14u);
    EXPECT_EQ(second.substr(second.size() - 14), " [abcdefghijk]");
    EXPECT_EQ((second.size() - 14) % 2, 0u);
    EXPECT_EQ(second.substr(0, 2), "é");
    // Every '%' is doubled, so yt-dlp's output template treats it literally.
    EXPECT_EQ(EscapeOutputTemplate("100%(ext)s %"), "100%%(ext)s %%");
}

}  // namespace
}  // namespace corvellum
