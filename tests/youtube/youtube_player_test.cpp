// Playing a YouTube watch link: from the cache at once, or streamed by a fake video engine while a
// fake yt-dlp copies an ffmpeg-made M4A into the cache, then switched over at the streamed
// position; the switch dropped when something else was opened meanwhile; waiting for the
// download when there is no stream; positions kept under the link; the cache trimmed after a
// download, sparing what plays; the clear command's questions.
#include "youtube/youtube_player.h"

#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "playback/media_openers.h"
#include "playback/media_paths.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "player/player_fixture.h"
#include "storage/database_positions.h"
#include "youtube/youtube_cache.h"
#include "youtube/ytdlp.h"

namespace corvellum::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWeb = "http://127.0.0.1:9";

// Streams nothing: records what the player asked and reports what the test sets.
class FakeVideo : public VideoPort {
  public:
    bool isAvailable() override { return available; }
    std::string loadError() override { return {}; }
    bool isInitialized() override { return initialized; }
    bool initialize() override { return initialized = true; }
    bool loadFile(const std::string& path) override {
        loadedFiles.push_back(path);
        return true;
    }
    bool loadUrl(const std::string& url) override {
        loadedUrls.push_back(url);
        audioOnlyAtLoad.push_back(audioOnly);
        return urlLoads;
    }
    void setVolume(float) override {}
    void setMuted(bool) override {}
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    void togglePause() override { paused = !paused; }
    void stop() override { ++stops; }
    void seekRelative(double) override {}
    void seekAbsolute(double) override {}
    double position() override { return streamed; }
    bool isPaused() override { return paused; }
    void setAudioOnly(bool value) override { audioOnly = value; }

    bool available = true;
    bool initialized = false;
    bool urlLoads = true;
    bool audioOnly = false;
    bool paused = false;
    double streamed = 0;
    int stops = 0;
    std::vector<std::string> loadedUrls;
    std::vector<bool> audioOnlyAtLoad;
    std::vector<std::string> loadedFiles;
};

std::string Url(const std::string& id) {
    return WatchUrl(kWeb, id);
}

class YouTubePlayerTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        fs::create_directories(cache_);
        fs::create_directories(bin_);
        // Copies the M4A the test chose into the file the output template names, all at once;
        // fails for every id starting with "bad" and for all while bin/fail exists.
        const fs::path fake = bin_ / "yt-dlp";
        WriteFile(fake,
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "out=\n"
                  "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                  "echo \"$out\" >> \"$dir/runs\"\n"
                  "[ -e \"$dir/fail\" ] && exit 1\n"
                  "case \"$out\" in *yt-bad*) exit 1;; esac\n"
                  "file=$(printf '%s' \"$out\" | sed 's/%(ext)s/m4a/')\n"
                  "cp \"$dir/source.m4a\" \"$file.tmp\" && mv \"$file.tmp\" \"$file\"\n");
        chmod(fake.c_str(), 0755);
        SetYtdlpPath(fake.string());
        ctx_.settings.network.youTubeWebBase = kWeb;
        ctx_.video = &video_;
        StartOutput();
    }
    void TearDown() override {
        player_.reset();
        SetYtdlpPath("");
        PlayerTest::TearDown();
    }

    // A 70 s AAC tone in an M4A, with two chapters when asked; skips the test without ffmpeg.
    fs::path MakeM4a(const std::string& name, bool chapters) {
        const fs::path out = dir_ / name;
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=440:duration=70"};
        if (chapters) {
            const fs::path meta = dir_ / "chapters.txt";
            WriteFile(meta,
                      ";FFMETADATA1\n"
                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=30000\ntitle=Intro\n"
                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=30000\nEND=70000\ntitle=Song\n");
            args.insert(args.end(), {"-i", meta.string(), "-map", "0:a", "-map_chapters", "1"});
        }
        args.insert(args.end(),
                    {"-ac", "1", "-ar", "22050", "-c:a", "aac", "-b:a", "32k", out.string()});
        if (!RunFfmpeg(args)) return {};
        return out;
    }
    // What the fake yt-dlp will deliver.
    bool UseSource(bool chapters) {
        const fs::path m4a = MakeM4a(chapters ? "with.m4a" : "without.m4a", chapters);
        if (m4a.empty()) return false;
        fs::copy_file(m4a, bin_ / "source.m4a", fs::copy_options::overwrite_existing);
        return true;
    }
    std::vector<std::string> Runs() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(bin_ / "runs"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void MakePlayer() {
        player_ = std::make_unique<YouTubePlayer>(ctx_, cache_);
        ctx_.hooks.openYouTube = [this](const std::string& url, std::function<void(bool)>& done) {
            return player_->open(url, done);
        };
    }
    // Plays entry `index` through the opener as the playlist does; the result of done.
    std::optional<bool> Play(int index) {
        // A member: an open that waits for a download reports after this returns.
        played_.reset();
        PlayerStartOpenEntry(ctx_, index, [this](bool opened) { played_ = opened; });
        return played_;
    }
    // Delivers the download's result (and runs what it posts).
    void DeliverDownload() {
        ASSERT_TRUE(dispatcher_.waitForTask(std::chrono::seconds(20)));
        dispatcher_.runPending();
    }
    // Until the workers have ended (a refresh posts nothing).
    void WaitIdle() {
        for (int i = 0; i < 400 && player_->busy(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(player_->busy());
    }
    bool Said(const std::string& text) {
        for (const std::string& said : announcer_.texts()) {
            if (said == text) return true;
        }
        return false;
    }

    fs::path cache_ = dir_ / "cache";
    fs::path bin_ = dir_ / "bin";
    FakeVideo video_;
    std::unique_ptr<YouTubePlayer> player_;
    std::optional<bool> played_;
};

TEST_F(YouTubePlayerTest, WatchLinksOfTheConfiguredHostAreYouTubeLinks) {
    struct Case {
        const char* url;
        const char* base;
        bool link;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=abc", "", true},
        {"http://127.0.0.1:9/watch?v=abc", "http://127.0.0.1:9", true},
        {"http://127.0.0.1:9/watch?v=abc", "http://127.0.0.1:9/", true},
        {"http://127.0.0.1:9/watch?v=abc", "", false},
        {"http://127.0.0.1:9/stream.mp3", "http://127.0.0.1:9", false},
        {"http://127.0.0.1:90/watch?v=abc", "http://127.0.0.1:9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsYouTubeLink(c.url, c.base), c.link) << c.url << " with " << c.base;
    }
}

TEST_F(YouTubePlayerTest, ACachedVideoPlaysAtOnceThroughTheEngineUnderItsLink) {
    const fs::path m4a = MakeM4a("cached.m4a", false);
    if (m4a.empty()) GTEST_SKIP() << "ffmpeg could not make an M4A";
    fs::copy_file(m4a, cache_ / "yt-cachedID.m4a");
    MarkCachedFileCurrent(cache_, "cachedID");
    Database db;
    ASSERT_TRUE(db.open(dir_ / "positions.db"));
    ctx_.database = &db;
    ctx_.settings.playback.rememberPosMinutes = 1;
    SavePosition(db, Url("cachedID"), 20.0);
    MakePlayer();
    SetPlaylist({Url("cachedID")});

    EXPECT_EQ(Play(0), std::optional<bool>(true));
    EXPECT_EQ(ctx_.state.mediaKind, kMediaAudio);
    EXPECT_NE(ctx_.state.playStream, 0u);
    EXPECT_TRUE(Said("Playing from cache"));
    EXPECT_TRUE(video_.loadedUrls.empty());
    EXPECT_TRUE(Runs().empty());
    // The position kept under the link, not under the cache file's path.
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 20.0, 1.0);
    PlayerSeekAbsolute(ctx_, 33.0);
    SavePlayerPosition(ctx_, ctx_.playlist.current());
    EXPECT_NEAR(LoadPosition(db, Url("cachedID")), 33.0, 1.0);
    EXPECT_EQ(LoadPosition(db, (cache_ / "yt-cachedID.m4a").string()), 0.0);
    ctx_.database = nullptr;
}

TEST_F(YouTubePlayerTest, ACachedFileIsRefreshedOnlyWhenItHasNeitherChaptersNorAMarker) {
    struct Case {
        const char* name;
        bool chapters;
        bool marked;
        bool refreshRuns;
    };
    const Case cases[] = {
        {"chapters", true, false, false},
        {"bare", false, false, true},
        {"marked", false, true, false},
    };
    MakePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("id-") + c.name;
        const fs::path m4a = MakeM4a(std::string(c.name) + ".m4a", c.chapters);
        if (m4a.empty()) GTEST_SKIP() << "ffmpeg could not make an M4A";
        ASSERT_TRUE(UseSource(true));
        fs::copy_file(m4a, cache_ / ("yt-" + id + ".m4a"));
        if (c.marked) MarkCachedFileCurrent(cache_, id);
        fs::remove(bin_ / "runs");
        SetPlaylist({Url(id)});

        ASSERT_EQ(Play(0), std::optional<bool>(true));
        EXPECT_EQ(ctx_.state.chapters.size(), c.chapters ? 2u : 0u);
        // Chapters read from the container count as current.
        EXPECT_EQ(fs::exists(cache_ / ("yt-" + id + ".v2")), c.chapters || c.marked);
        WaitIdle();
        const std::vector<std::string> runs = Runs();
        ASSERT_EQ(runs.size(), c.refreshRuns ? 1u : 0u);
        if (c.refreshRuns) {
            EXPECT_NE(runs[0].find("yt-" + id + ".refresh."), std::string::npos);
            // The next play puts the refreshed file in place, with its chapters and the marker.
            ASSERT_EQ(Play(0), std::optional<bool>(true));
            EXPECT_EQ(ctx_.state.chapters.size(), 2u);
            EXPECT_TRUE(fs::exists(cache_ / ("yt-" + id + ".v2")));
            EXPECT_FALSE(fs::exists(cache_ / ("yt-" + id + ".refresh.m4a")));
        }
    }
}

TEST_F(YouTubePlayerTest, TheStreamSwitchesToTheDownloadAtItsPosition) {
    struct Case {
        double streamed;
        double resumedAt;
    };
    // Within the first second the cached file starts from its beginning.
    const Case cases[] = {{12.5, 12.5}, {0.6, 0.0}};
    if (!UseSource(true)) GTEST_SKIP() << "ffmpeg could not make an M4A";
    MakePlayer();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streamed);
        const std::string id = "stream" + std::to_string(n++);
        SetPlaylist({Url(id)});
        announcer_.clear();
        video_.streamed = 0;

        ASSERT_EQ(Play(0), std::optional<bool>(true));
        ASSERT_FALSE(video_.loadedUrls.empty());
        EXPECT_EQ(video_.loadedUrls.back(), Url(id));
        EXPECT_TRUE(video_.audioOnlyAtLoad.back());
        EXPECT_EQ(ctx_.state.mediaKind, kMediaVideo);
        EXPECT_FALSE(ctx_.state.videoActive);
        EXPECT_TRUE(Said("Streaming, effects will activate shortly"));
        EXPECT_TRUE(player_->switchPending());

        video_.streamed = c.streamed;
        const int stops = video_.stops;
        DeliverDownload();
        EXPECT_EQ(ctx_.state.mediaKind, kMediaAudio);
        EXPECT_NE(ctx_.state.playStream, 0u);
        EXPECT_EQ(video_.stops, stops + 1);
        EXPECT_FALSE(video_.audioOnly);
        EXPECT_NEAR(PlayerCurrentPosition(ctx_), c.resumedAt, 0.5);
        EXPECT_EQ(announcer_.last(), "Effects activated");
        EXPECT_EQ(ctx_.state.chapters.size(), 2u);
        EXPECT_TRUE(fs::exists(cache_ / ("yt-" + id + ".v2")));
        EXPECT_FALSE(player_->switchPending());
    }
}

TEST_F(YouTubePlayerTest, ADownloadTrimsTheCacheSparingWhatPlays) {
    if (!UseSource(false)) GTEST_SKIP() << "ffmpeg could not make an M4A";
    // Three old files of 600 KB, then the one that plays, then the download.
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 3; ++i) {
        const fs::path old = cache_ / ("yt-old" + std::to_string(i) + ".webm");
        WriteFile(old, std::string(600 * 1024, 'x'));
        fs::last_write_time(old, now - std::chrono::hours(10 - i));
    }
    fs::copy_file(bin_ / "source.m4a", cache_ / "yt-playing.m4a");
    fs::last_write_time(cache_ / "yt-playing.m4a", now - std::chrono::hours(20));
    MarkCachedFileCurrent(cache_, "playing");
    ctx_.settings.youTube.cacheLimitMB = 1;
    MakePlayer();
    SetPlaylist({Url("playing"), Url("fresh")});
    ASSERT_EQ(Play(0), std::optional<bool>(true));
    ASSERT_EQ(ctx_.state.mediaKind, kMediaAudio);

    // The download of a video the user has left by now: trimmed after, the playing file kept.
    ASSERT_EQ(Play(1), std::optional<bool>(true));
    ASSERT_EQ(Play(0), std::optional<bool>(true));
    DeliverDownload();
    EXPECT_TRUE(fs::exists(cache_ / "yt-playing.m4a"));
    EXPECT_TRUE(fs::exists(cache_ / "yt-fresh.m4a"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fs::exists(cache_ / ("yt-old" + std::to_string(i) + ".webm"))) << i;
    }
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_EQ(ctx_.state.mediaKind, kMediaAudio);
}

TEST_F(YouTubePlayerTest, AnAwaitedDownloadIsSparedByTheTrimAfterIt) {
    if (!UseSource(false)) GTEST_SKIP() << "ffmpeg could not make an M4A";
    // A newer file than the download keeps the cache over its limit: the trim must take it
    // and leave the file that is about to play.
    const fs::path newer = cache_ / "yt-newer.webm";
    WriteFile(newer, std::string(1048576, 'x'));
    fs::last_write_time(newer, fs::file_time_type::clock::now() + std::chrono::hours(1));
    ctx_.settings.youTube.cacheLimitMB = 1;
    video_.available = false;
    MakePlayer();
    SetPlaylist({Url("awaited")});
    EXPECT_FALSE(Play(0).has_value());
    DeliverDownload();
    EXPECT_EQ(played_, std::optional<bool>(true));
    EXPECT_EQ(ctx_.state.mediaKind, kMediaAudio);
    EXPECT_TRUE(fs::exists(cache_ / "yt-awaited.m4a"));
    EXPECT_FALSE(fs::exists(newer));
}

TEST_F(YouTubePlayerTest, ASwitchIsDroppedWhenSomethingElseWasOpened) {
    struct Case {
        const char* name;
        int meanwhile;  // opens entry 1 (a file) or 2 (another video); -1 stops
        int kind;       // what plays afterwards
    };
    const std::string tone = WriteTone("tone.wav", 5.0);
    const Case cases[] = {
        {"a file", 1, kMediaAudio},
        {"stop", -1, kMediaNone},
        {"another video", 2, kMediaVideo},
    };
    if (!UseSource(false)) GTEST_SKIP() << "ffmpeg could not make an M4A";
    MakePlayer();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "first" + std::to_string(n++);
        // The other video's download fails: its stream plays on.
        SetPlaylist({Url(id), tone, Url("bad" + std::to_string(n))});
        ASSERT_EQ(Play(0), std::optional<bool>(true));
        if (c.meanwhile < 0) {
            PlayerStop(ctx_);
        } else {
            ASSERT_EQ(Play(c.meanwhile), std::optional<bool>(true));
        }
        const auto urls = video_.loadedUrls.size();
        DeliverDownload();
        EXPECT_EQ(ctx_.state.mediaKind, c.kind);
        EXPECT_EQ(video_.loadedUrls.size(), urls);
        WaitIdle();
        dispatcher_.runPending();
        EXPECT_EQ(ctx_.state.mediaKind, c.kind);
        // A failed download while its stream plays says nothing; the dropped one stays cached.
        EXPECT_FALSE(Said("Failed to play this video"));
        EXPECT_TRUE(fs::exists(cache_ / ("yt-" + id + ".m4a")));
    }
}

TEST_F(YouTubePlayerTest, WithoutAStreamPlaybackWaitsForTheDownload) {
    struct Case {
        const char* name;
        bool engine;    // a video engine exists
        bool streams;   // it accepts the link (and then reports that loading failed)
        bool download;  // yt-dlp writes the file
    };
    const Case cases[] = {
        {"no engine", false, false, true},
        {"refused link", true, false, true},
        {"load failed", true, true, true},
        {"no engine, no download", false, false, false},
        {"load failed, no download", true, true, false},
    };
    if (!UseSource(false)) GTEST_SKIP() << "ffmpeg could not make an M4A";
    MakePlayer();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "wait" + std::to_string(n++);
        video_.available = c.engine;
        video_.urlLoads = c.streams;
        if (c.download) {
            fs::remove(bin_ / "fail");
        } else {
            WriteFile(bin_ / "fail", "");
        }
        SetPlaylist({Url(id)});
        announcer_.clear();
        std::optional<bool> done;
        PlayerStartOpenEntry(ctx_, 0, [&done](bool opened) { done = opened; });
        if (c.streams) {
            ASSERT_EQ(done, std::optional<bool>(true));
            EXPECT_TRUE(player_->onVideoEvent(VideoEvent::kLoadFailed));
            video_.streamed = 30;  // a failed stream's position means nothing
        } else {
            EXPECT_FALSE(done.has_value());
            EXPECT_TRUE(PlayerOpenPending(ctx_));
        }
        // One true thing: a stream said to fail, never a download alone after "Streaming".
        EXPECT_EQ(announcer_.last(),
                  c.streams ? "Streaming failed, downloading audio" : "Downloading audio");
        DeliverDownload();
        EXPECT_EQ(announcer_.last(), c.download ? "Playing" : "Failed to play this video");
        EXPECT_EQ(ctx_.state.mediaKind, c.download ? kMediaAudio : kMediaNone);
        if (c.download) {
            EXPECT_NEAR(PlayerCurrentPosition(ctx_), 0.0, 0.5);
        }
        if (!c.streams) {
            EXPECT_EQ(done, std::optional<bool>(c.download));
        }
    }
    video_.available = true;

    // Stop while waiting ends the run and nothing plays afterwards.
    WriteFile(bin_ / "fail", "");
    video_.urlLoads = false;
    SetPlaylist({Url("stopped")});
    Play(0);
    PlayerStop(ctx_);
    EXPECT_FALSE(PlayerOpenPending(ctx_));
    while (dispatcher_.waitForTask(std::chrono::milliseconds(500))) dispatcher_.runPending();
    EXPECT_EQ(ctx_.state.mediaKind, kMediaNone);
}

// The cache download may end before the stream reports that it failed (both run yt-dlp); the
// failure is then said when the stream's report comes, and nothing is left pending.
TEST_F(YouTubePlayerTest, AStreamFailingAfterItsDownloadFailedIsSaid) {
    const fs::path m4a = MakeM4a("cached.m4a", false);
    if (m4a.empty()) GTEST_SKIP() << "ffmpeg could not make an M4A";
    fs::copy_file(m4a, cache_ / "yt-cachedID.m4a");
    MarkCachedFileCurrent(cache_, "cachedID");
    MakePlayer();
    SetPlaylist({Url("cachedID"), Url("badID")});
    ASSERT_EQ(Play(0), std::optional<bool>(true));
    ASSERT_EQ(Play(1), std::optional<bool>(true));
    EXPECT_EQ(announcer_.last(), "Streaming, effects will activate shortly");
    DeliverDownload();
    // The stream still plays: nothing to say yet.
    EXPECT_EQ(announcer_.last(), "Streaming, effects will activate shortly");
    EXPECT_EQ(ctx_.state.mediaKind, kMediaVideo);
    announcer_.clear();
    EXPECT_TRUE(player_->onVideoEvent(VideoEvent::kLoadFailed));
    EXPECT_EQ(announcer_.texts(), std::vector<std::string>{"Failed to play this video"});
    EXPECT_EQ(ctx_.state.mediaKind, kMediaNone);
    EXPECT_FALSE(player_->switchPending());
}

TEST_F(YouTubePlayerTest, VideoModeAndOtherLinksGoToTheVideoEngineAsVideo) {
    MakePlayer();
    ctx_.settings.youTube.videoMode = true;
    SetPlaylist({Url("asVideo"), std::string(kWeb) + "/watch?v=bad/../id"});
    EXPECT_EQ(Play(0), std::optional<bool>(true));
    ctx_.settings.youTube.videoMode = false;
    EXPECT_EQ(Play(1), std::optional<bool>(true));
    ASSERT_EQ(video_.loadedUrls.size(), 2u);
    EXPECT_EQ(video_.audioOnlyAtLoad, std::vector<bool>({false, false}));
    EXPECT_TRUE(ctx_.state.videoActive);
    EXPECT_FALSE(player_->switchPending());
    EXPECT_TRUE(Runs().empty());
}

TEST_F(YouTubePlayerTest, ClearingTheCacheAsksWithItsSizeAndSaysWhatWent) {
    RecordingUiPort ui;
    ui.nextAnswer = MessageAnswer::kYes;
    EXPECT_EQ(ConfirmAndClearCache(ui, cache_), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Clear all cached YouTube audio?\n\n0.0 MB");
    EXPECT_EQ(ui.messages[0].caption, "Clear YouTube cache");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(ui.messages[1].text, "Removed 0 cached files.");

    WriteFile(cache_ / "yt-a.m4a", std::string(1572864, 'a'));
    WriteFile(cache_ / "yt-a.v2", "");
    WriteFile(cache_ / "notes.txt", "not ours");
    ui.messages.clear();
    ui.nextAnswer = MessageAnswer::kNo;
    EXPECT_EQ(ConfirmAndClearCache(ui, cache_), -1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Clear all cached YouTube audio?\n\n1.5 MB");
    EXPECT_TRUE(fs::exists(cache_ / "yt-a.m4a"));
    ui.nextAnswer = MessageAnswer::kYes;
    EXPECT_EQ(ConfirmAndClearCache(ui, cache_), 2);
    EXPECT_EQ(ui.messages.back().text, "Removed 2 cached files.");
    EXPECT_TRUE(fs::exists(cache_ / "notes.txt"));

    // Start and close steps follow their settings.
    WriteFile(cache_ / "yt-b.m4a", std::string(2 * 1048576, 'b'));
    YouTubeSection settings;
    EXPECT_EQ(TrimYouTubeCacheAtStart(cache_, settings), 0);
    EXPECT_EQ(ClearYouTubeCacheAtExit(cache_, settings), 0);
    settings.cacheLimitMB = 1;
    EXPECT_EQ(TrimYouTubeCacheAtStart(cache_, settings), 1);
    WriteFile(cache_ / "yt-c.m4a", "c");
    settings.clearCacheOnExit = true;
    EXPECT_EQ(ClearYouTubeCacheAtExit(cache_, settings), 1);
    EXPECT_TRUE(fs::exists(cache_ / "notes.txt"));
}

}  // namespace
}  // namespace corvellum::test
