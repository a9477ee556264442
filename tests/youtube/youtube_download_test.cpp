// The yt-dlp runs that write files, against a fake yt-dlp that writes the file its output
// template names (expanding the template as yt-dlp does) after a short pause: one run for two
// concurrent cache downloads of one id, no run for a cached id, and download names that never
// skip a second video of the same title or let a "%" in a title reach the template.
#include "youtube/youtube_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "support/temp_dir.h"
#include "youtube/youtube_cache.h"
#include "youtube/ytdlp.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWeb = "https://www.youtube.com";

class YouTubeDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path fake = dir_ / "bin/yt-dlp";
        fs::create_directories(fake.parent_path());
        test::WriteFile(fake,
                        "#!/bin/sh\n"
                        "dir=$(dirname \"$0\")\n"
                        "echo run >> \"$dir/runs\"\n"
                        "out=\n"
                        "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                        "sleep 0.3\n"
                        "[ -e \"$dir/fail\" ] && exit 1\n"
                        // A "%" that is not part of a field or doubled breaks the template.
                        "printf '%s' \"$out\" | sed -e 's/%(ext)s//' -e 's/%%//g' | grep -q %"
                        " && exit 2\n"
                        "file=$(printf '%s' \"$out\" | sed -e 's/%(ext)s/m4a/' -e 's/%%/%/g')\n"
                        "printf 'audio' > \"$file\"\n");
        chmod(fake.c_str(), 0755);
        SetYtdlpPath(fake.string());
        fs::create_directories(cache_);
        fs::create_directories(downloads_);
    }
    void TearDown() override { SetYtdlpPath(""); }
    std::size_t Runs() {
        const std::string runs = test::ReadFile(dir_ / "bin/runs");
        return runs.size() / 4;
    }

    test::TempDir dir_;
    fs::path cache_ = dir_ / "cache 100%";
    fs::path downloads_ = dir_ / "downloads";
};

TEST_F(YouTubeDownloadTest, CacheDownloadRunsOncePerIdAndMarksTheFile) {
    fs::path first;
    fs::path second;
    std::thread a([&] { first = DownloadToCache(cache_, kWeb, "vid_A-1"); });
    std::thread b([&] { second = DownloadToCache(cache_, kWeb, "vid_A-1"); });
    a.join();
    b.join();
    EXPECT_EQ(first, cache_ / "yt-vid_A-1.m4a");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_TRUE(fs::exists(cache_ / "yt-vid_A-1.v2"));

    // Cached: no run at all.
    EXPECT_EQ(DownloadToCache(cache_, kWeb, "vid_A-1"), first);
    EXPECT_EQ(Runs(), 1u);
    // Ids that could leave the folder never reach yt-dlp.
    EXPECT_TRUE(DownloadToCache(cache_, kWeb, "../../x").empty());
    EXPECT_EQ(Runs(), 1u);
    // A run that writes nothing fails and leaves no marker.
    test::WriteFile(dir_ / "bin/fail", "");
    EXPECT_TRUE(DownloadToCache(cache_, kWeb, "other").empty());
    EXPECT_FALSE(fs::exists(cache_ / "yt-other.v2"));
    SetYtdlpPath("");
    EXPECT_TRUE(DownloadToCache(cache_, kWeb, "again").empty());
    EXPECT_EQ(Runs(), 2u);
}

TEST_F(YouTubeDownloadTest, RefreshRunsOnlyForAnUnmarkedFile) {
    test::WriteFile(cache_ / "yt-old.webm", "old");
    EXPECT_TRUE(RefreshCachedFile(cache_, kWeb, "old"));
    EXPECT_TRUE(fs::exists(cache_ / "yt-old.refresh.m4a"));
    EXPECT_TRUE(RefreshCachedFile(cache_, kWeb, "old"));  // already waiting
    EXPECT_EQ(Runs(), 1u);
    ASSERT_TRUE(FinalizeCacheRefresh(cache_, "old"));
    EXPECT_FALSE(RefreshCachedFile(cache_, kWeb, "old"));  // marked current now
    EXPECT_EQ(Runs(), 1u);
    EXPECT_EQ(FindCachedFile(cache_, "old"), cache_ / "yt-old.m4a");
}

TEST_F(YouTubeDownloadTest, DownloadsKeepEveryVideoUnderItsTitle) {
    EXPECT_EQ(DownloadToFolder(downloads_, kWeb, "one", "Song"), downloads_ / "Song.m4a");
    EXPECT_EQ(DownloadToFolder(downloads_, kWeb, "two", "Song"), downloads_ / "Song [two].m4a");
    EXPECT_EQ(DownloadToFolder(downloads_, kWeb, "pct", "100% live"), downloads_ / "100% live.m4a");
    EXPECT_EQ(DownloadToFolder(downloads_, kWeb, "nam", "***"), downloads_ / "video.m4a");
    EXPECT_EQ(Runs(), 4u);
    EXPECT_TRUE(DownloadToFolder(downloads_, kWeb, "a/b", "Song").empty());
    EXPECT_EQ(Runs(), 4u);
}

}  // namespace
}  // namespace corvellum
