// The video engine against the stand-in libmpv: loading and its log, the options it starts
// with, what it reports for a load (once each), shutdown while its thread waits, and the Video
// menu's spoken outcomes.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/log.h"
#include "i18n/translate.h"
#include "playback/video_commands.h"
#include "video/mpv_video_engine.h"
#include "video_test_support.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plain substring test on the log text and the fake's record, which lets a check ignore the
// timestamps and prefixes around a line.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Polls every 2 ms for up to 10 s and returns false on time-out. It never runs the dispatcher, so
// it only suits state that the engine updates without posted tasks, such as the observed playback
// values.
bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Each test logs to its own temporary folder, and the log is stopped at teardown, so the line
// counts below see only that test's messages.
class MpvLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { LogStartAt(dir_ / "corvellum.log"); }
    void TearDown() override { LogStop(); }
    std::vector<std::string> log() { return test::FileLines(dir_ / "corvellum.log"); }
    test::TempDir dir_;
};

// Two names that exist nowhere give nine messages: a path try and "not present" for each name in
// the lib folder (0 to 3), a bare try and a failure for each (4 to 7), and the summary (8).
TEST_F(MpvLoaderTest, NothingAnywhereLogsEveryAttemptAndKeepsTheAnswer) {
    MpvLibrary library({dir_ / "lib", {"libcorvellum-absent-a.so", "libcorvellum-absent-b.so"}});
    EXPECT_FALSE(library.available());
    const auto lines = log();
    std::vector<std::string> messages;
    for (const auto& line : lines) {
        const auto at = line.find("[MPV] ");
        // 6 is the length of "[MPV] ", so only the message after the tag is kept.
        if (at != std::string::npos) messages.push_back(line.substr(at + 6));
    }
    // On a wrong count the whole log is printed, because the indexed checks below would be
    // meaningless.
    ASSERT_EQ(messages.size(), 9u) << test::ReadFile(dir_ / "corvellum.log");
    EXPECT_EQ(messages[0], "Trying dlopen: " + (dir_ / "lib/libcorvellum-absent-a.so").string());
    EXPECT_EQ(messages[1], "  -> file not present at this path");
    EXPECT_EQ(messages[3], "  -> file not present at this path");
    EXPECT_EQ(messages[4], "Trying dlopen (bare): libcorvellum-absent-a.so");
    EXPECT_TRUE(messages[5].starts_with("  -> failed: ")) << messages[5];
    EXPECT_EQ(messages[6], "Trying dlopen (bare): libcorvellum-absent-b.so");
    EXPECT_TRUE(messages[8].starts_with(
        "All load attempts failed. Last error: dlopen(\"libcorvellum-absent-b.so\") failed: "))
        << messages[8];
    // The stored error is the one from the last bare attempt, the same text the summary line
    // quotes.
    EXPECT_TRUE(library.lastError().starts_with("dlopen(\"libcorvellum-absent-b.so\")"));
    // Asked again: the first answer stands, nothing is tried or logged.
    EXPECT_FALSE(library.available());
    // An unchanged line count proves the second call reused the first result.
    EXPECT_EQ(log().size(), lines.size());
}

// Only libmpv.so.1 exists, yet libmpv.so.2 is listed first and is tried and logged as absent
// before .1 loads. Because the folder succeeded, no bare attempt is made.
TEST_F(MpvLoaderTest, TheLibFolderComesFirstInNameOrder) {
    test::FakeMpv fake;
    ASSERT_TRUE(fake.open(FAKE_LIBMPV, dir_ / "lib/libmpv.so.1"));
    MpvLibrary library({dir_ / "lib", {"libmpv.so.2", "libmpv.so.1"}});
    ASSERT_TRUE(library.available());
    EXPECT_TRUE(library.lastError().empty());
    const std::string text = test::ReadFile(dir_ / "corvellum.log");
    EXPECT_TRUE(Contains(text, "Trying dlopen: " + (dir_ / "lib/libmpv.so.2").string()));
    EXPECT_TRUE(Contains(text, "  -> file not present at this path"));
    EXPECT_TRUE(Contains(text, "  -> loaded OK"));
    EXPECT_FALSE(Contains(text, "(bare)"));
    // A successful load has resolved the entry points, including the error-string and wakeup
    // functions.
    EXPECT_NE(library.api().errorString, nullptr);
    EXPECT_NE(library.api().wakeup, nullptr);
}

TEST_F(MpvLoaderTest, AMissingEntryPointFreesTheLibrary) {
    const fs::path copy = dir_ / "lib/libmpv.so.2";
    fs::create_directories(copy.parent_path());
    fs::copy_file(FAKE_LIBMPV_INCOMPLETE, copy);
    MpvLibrary library({dir_ / "lib", {"libmpv.so.2"}});
    EXPECT_FALSE(library.available());
    EXPECT_FALSE(library.loaded());
    EXPECT_TRUE(library.lastError().starts_with("dlsym(\"mpv_error_string\") failed: "))
        << library.lastError();
    EXPECT_TRUE(Contains(test::ReadFile(dir_ / "corvellum.log"),
                         "[MPV] dlsym(\"mpv_error_string\") failed: "));
    // Nobody else holds it: freed means gone from the process.
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

class VideoEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The string table is built once per process through a static initializer, while the
        // language is still set for each test.
        static const bool built = [] {
            BuildStringTable();
            return true;
        }();
        (void)built;
        SetLanguage("en");
        LogStartAt(dir_ / "corvellum.log");
        // The fake is opened at the very path the engine loads from. Both handles therefore reach
        // one loaded copy, and the control functions act on the engine's instance.
        ASSERT_TRUE(fake_.open(FAKE_LIBMPV, dir_ / "lib/libmpv.so.2"));
        engine_ = std::make_unique<MpvVideoEngine>(&dispatcher_,
                                                   MpvLibraryPlaces{dir_ / "lib", {"libmpv.so.2"}});
        // Events reach this handler only when the dispatcher runs the engine's posted tasks, which
        // is why the tests drive RunUntil/RunFor before checking them.
        engine_->setEventHandler([this](VideoEvent event) { events_.push_back(event); });
        MpvEngineConfig config;
        config.wid = 42;
        config.videoOutput = "null";
        config.audioDevice = "null";
        config.screenshotFolder = dir_ / "pictures";
        engine_->configure(config);
        ctx_.announcer = &announcer_;
        ctx_.video = engine_.get();
        ctx_.state.mediaKind = kMediaVideo;
        ctx_.state.videoActive = true;
    }
    // Blocked waiters are released before the engine is destroyed, so a thread stuck in the fake's
    // wait can return and be joined. The pointer is null if the symbol was not found.
    void TearDown() override {
        if (fake_.releaseWaiters) fake_.releaseWaiters();
        engine_.reset();
        LogStop();
    }
    int count(VideoEvent event) const {
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    // Short-circuits, so no load is sent when initialization fails.
    bool load() { return engine_->initialize() && engine_->loadFile("/videos/clip.mkv"); }

    test::TempDir dir_;
    test::FakeMpv fake_;
    test::QueueDispatcher dispatcher_;
    test::RecordingAnnouncer announcer_;
    std::unique_ptr<MpvVideoEngine> engine_;
    std::vector<VideoEvent> events_;
    PlayerContext ctx_;
};

// This config replaces the one from SetUp before initialize. A "file:" audio device becomes ao=pcm
// plus ao-pcm-file. The yt-dlp path contains ',' and '=', so it is written in mpv's
// length-prefixed form, and "/opt/a,b=c/yt-dlp" is 17 bytes, hence %17%.
TEST_F(VideoEngineTest, StartsWithTheOptionsInOrderAndTheTestDevices) {
    MpvEngineConfig config;
    config.wid = 42;
    config.videoOutput = "null";
    config.audioDevice = "file:/tmp/out,x=1.wav";
    config.ytdlpPath = "/opt/a,b=c/yt-dlp";
    config.volumeMax = 400;
    engine_->configure(config);
    ASSERT_TRUE(engine_->initialize());
    const std::string record = fake_.record();
    const std::string expected =
        "option wid=42\noption vo=null\noption hwdec=auto\noption keep-open=yes\n"
        "option input-default-bindings=no\noption input-vo-keyboard=no\noption osd-level=1\n"
        "option ytdl=yes\noption script-opts=ytdl_hook-ytdl_path=%17%/opt/a,b=c/yt-dlp\n"
        "option cache=yes\noption demuxer-max-bytes=150MiB\noption sub-auto=fuzzy\n"
        "option input-cursor=no\n"
        "option volume-max=400.0\noption ao=pcm\noption ao-pcm-file=/tmp/out,x=1.wav\n"
        "option ao-pcm-waveheader=yes\ninitialize\n"
        "observe time-pos 5\nobserve duration 5\nobserve pause 3\nobserve idle-active 3\n"
        "observe eof-reached 3\n";
    // Exact equality also fixes the order of the options and the observe calls. The formats 5 and
    // 3 are libmpv's double and flag formats.
    EXPECT_EQ(record, expected);
}

// The "null" audio device maps to ao=null, and without a yt-dlp path no script-opts option is
// written.
TEST_F(VideoEngineTest, TheNullDeviceSilencesLibmpv) {
    ASSERT_TRUE(engine_->initialize());
    EXPECT_TRUE(Contains(fake_.record(), "option ao=null\n"));
    EXPECT_FALSE(Contains(fake_.record(), "script-opts"));
}

// Event 6 is start-file and 7 is end-file, and reason 4 is libmpv's error reason. The extra 200 ms
// shows that no second report follows.
TEST_F(VideoEngineTest, AFailedLoadIsReportedOnceAndSkipsOnInAPlaylist) {
    ASSERT_TRUE(load());
    fake_.startFile(1);
    fake_.endFile(4, 1);
    ASSERT_TRUE(test::RunUntil(dispatcher_, [&] { return !events_.empty(); }));
    test::RunFor(dispatcher_, 200ms);
    ASSERT_EQ(events_, std::vector<VideoEvent>{VideoEvent::kLoadFailed});

    // With three entries, the first two failures return true and playback moves on. The third has
    // tried all three, so it returns false, resets the state and sends stop.
    ctx_.playlist.entries = {"/videos/a.mkv", "/videos/b.mkv", "/videos/c.mkv"};
    VideoFailureRun run;
    EXPECT_TRUE(PlayerOnVideoEvent(ctx_, VideoEvent::kLoadFailed, run));
    EXPECT_EQ(announcer_.texts.back(), "Failed to load video");
    EXPECT_TRUE(PlayerOnVideoEvent(ctx_, VideoEvent::kLoadFailed, run));
    // The third in a row has tried every entry: playback stops instead of going round.
    EXPECT_FALSE(PlayerOnVideoEvent(ctx_, VideoEvent::kLoadFailed, run));
    EXPECT_EQ(ctx_.state.mediaKind, kMediaNone);
    EXPECT_FALSE(ctx_.state.videoActive);
    EXPECT_TRUE(Contains(fake_.record(), "command stop\n"));
}

// A one-entry playlist stops on its first failure and says so once.
TEST_F(VideoEngineTest, ALoneFailingVideoStops) {
    ctx_.playlist.entries = {"/videos/a.mkv"};
    VideoFailureRun run;
    EXPECT_FALSE(PlayerOnVideoEvent(ctx_, VideoEvent::kLoadFailed, run));
    EXPECT_EQ(announcer_.texts, std::vector<std::string>{"Failed to load video"});
    EXPECT_EQ(ctx_.state.mediaKind, kMediaNone);
}

// An end-file with reason 0 (end of file) and eof-reached both signal the end, yet only one kEnded
// is reported per load.
TEST_F(VideoEngineTest, EndOfFileAndEofReachedGiveOneNextPerLoad) {
    ASSERT_TRUE(load());
    fake_.startFile(1);
    fake_.fileLoaded();
    fake_.flag("eof-reached", true);
    fake_.endFile(0, 1);
    ASSERT_TRUE(test::RunUntil(dispatcher_, [&] { return count(VideoEvent::kEnded) > 0; }));
    test::RunFor(dispatcher_, 200ms);
    EXPECT_EQ(events_, (std::vector<VideoEvent>{VideoEvent::kLoaded, VideoEvent::kEnded}));

    // The next load ends once more, however it ends.
    events_.clear();
    // For the second load, eof-reached turns true only after end-file. The report is still a
    // single kEnded, whichever signal comes first.
    ASSERT_TRUE(engine_->loadFile("/videos/next.mkv"));
    fake_.flag("eof-reached", false);
    fake_.startFile(2);
    fake_.endFile(0, 2);
    fake_.flag("eof-reached", true);
    test::RunFor(dispatcher_, 300ms);
    EXPECT_EQ(events_, std::vector<VideoEvent>{VideoEvent::kEnded});
}

TEST_F(VideoEngineTest, AnEndOfTheFileBeforeIsNotTakenForTheNewLoad) {
    ASSERT_TRUE(load());
    fake_.startFile(1);
    // A new file is asked for; the old one reports its end, failure or not, before the new one
    // starts.
    ASSERT_TRUE(engine_->loadFile("/videos/second.mkv"));
    // This end-file carries entry 1, but the engine now waits for the second load, so neither it
    // nor eof-reached counts.
    fake_.endFile(4, 1);
    fake_.flag("eof-reached", true);
    test::RunFor(dispatcher_, 300ms);
    EXPECT_TRUE(events_.empty());
    // A stop leaves nothing to report either.
    fake_.startFile(2);
    fake_.flag("eof-reached", false);
    // Stopping before end-file arrives means the end is not reported.
    engine_->stop();
    fake_.endFile(0, 2);
    test::RunFor(dispatcher_, 300ms);
    EXPECT_TRUE(events_.empty());
}

TEST_F(VideoEngineTest, ObservedValuesFollowTheEventsAndEmptyChangesAreIgnored) {
    ASSERT_TRUE(load());
    fake_.number("duration", 60);
    fake_.number("time-pos", 12.5);
    // The fifth argument 0 makes this a change without data, and it must leave the position at
    // 12.5.
    fake_.unavailable("time-pos", 5);
    fake_.flag("pause", false);
    fake_.flag("idle-active", false);
    // The observed values change without any dispatcher task, so they are polled.
    ASSERT_TRUE(Eventually([&] { return engine_->isPlaying(); }));
    EXPECT_DOUBLE_EQ(engine_->position(), 12.5);
    EXPECT_DOUBLE_EQ(engine_->duration(), 60);
    fake_.flag("pause", true);
    ASSERT_TRUE(Eventually([&] { return engine_->isPaused(); }));

    engine_->seekRelative(-5);
    engine_->seekAbsolute(1.25);
    engine_->setVolume(1.5f);
    engine_->togglePause();
    const std::string record = fake_.record();
    EXPECT_TRUE(Contains(record, "command loadfile /videos/clip.mkv\n"));
    EXPECT_TRUE(Contains(record, "command seek -5.0 relative\n"));
    // 1.25 is printed with one decimal, and the rounding may go either way, so both forms are
    // accepted.
    EXPECT_TRUE(Contains(record, "command seek 1.2 absolute\n") ||
                Contains(record, "command seek 1.3 absolute\n"));
    // A volume of 1.5 is sent as 150, because the engine scales by 100.
    EXPECT_TRUE(Contains(record, "set volume=150.000000\n"));
    // The player is paused here, so toggling sends pause=0.
    EXPECT_TRUE(Contains(record, "set pause=0\n"));

    engine_->shutdown();
    // After shutdown the cached position, duration and playing state read as zero or false.
    EXPECT_EQ(engine_->position(), 0);
    EXPECT_EQ(engine_->duration(), 0);
    EXPECT_FALSE(engine_->isPlaying());
}

TEST_F(VideoEngineTest, ShutdownWakesAWaitingThreadBeforeFreeingAndDropsLateReports) {
    // The fake's wait now ignores its time-out, so the event thread blocks until it is woken.
    fake_.ignoreTimeout(1);
    ASSERT_TRUE(load());
    fake_.startFile(1);
    fake_.endFile(0, 1);
    // Waits until the end-file report is posted, but does not run it.
    ASSERT_TRUE(dispatcher_.waitForTask());
    // The thread waits again, with no time-out of its own.
    ASSERT_TRUE(Eventually([&] { return fake_.waiting() == 1; }));
    // Shutdown runs on another thread so that a hang shows up as a 5 s time-out. On time-out the
    // waiters are released so the future can still finish.
    auto done = std::async(std::launch::async, [&] { engine_->shutdown(); });
    const bool finished = done.wait_for(5s) == std::future_status::ready;
    if (!finished) fake_.releaseWaiters();
    ASSERT_TRUE(finished) << "shutdown waited for the event wait to run out";
    // The handle was never destroyed while the event thread was still inside the wait.
    EXPECT_EQ(fake_.destroyedWhileWaiting(), 0);
    EXPECT_TRUE(Contains(fake_.record(), "terminate_destroy\n"));
    // The end posted before shutdown belongs to an engine that no longer exists.
    dispatcher_.runPending();
    EXPECT_TRUE(events_.empty());
}

TEST_F(VideoEngineTest, AspectCycleFromStart) {
    ASSERT_TRUE(engine_->initialize());
    // The first press gives 4:3. Six presses go through the five settings and back to 4:3, and
    // Auto is sent as -1.
    for (int i = 0; i < 6; ++i) PlayerVideoCycleAspect(ctx_);
    EXPECT_EQ(announcer_.texts,
              (std::vector<std::string>{"Aspect: 4:3", "Aspect: 16:9", "Aspect: 16:10",
                                        "Aspect: 2.35:1", "Aspect: Auto", "Aspect: 4:3"}));
    EXPECT_TRUE(Contains(fake_.record(), "set video-aspect-override=-1\n"));
    EXPECT_TRUE(Contains(fake_.record(), "set video-aspect-override=2.35:1\n"));
}

TEST_F(VideoEngineTest, SubtitleAndAudioTrackCyclesSayWhatIsSelected) {
    ASSERT_TRUE(engine_->initialize());
    fake_.setString("current-tracks/sub/title", "English SDH");
    // A title is said in preference to a language. When both are unset, subtitles say "Subtitles
    // off", and the audio track says nothing.
    PlayerVideoCycleSubtitles(ctx_);
    fake_.setString("current-tracks/sub/title", nullptr);
    fake_.setString("current-tracks/sub/lang", "fre");
    PlayerVideoCycleSubtitles(ctx_);
    // Past the last track: nothing is selected.
    fake_.setString("current-tracks/sub/lang", nullptr);
    PlayerVideoCycleSubtitles(ctx_);
    PlayerVideoCycleAudioTrack(ctx_);  // no title nor language: silent
    fake_.setString("current-tracks/audio/lang", "eng");
    PlayerVideoCycleAudioTrack(ctx_);
    EXPECT_EQ(announcer_.texts, (std::vector<std::string>{"Subtitle: English SDH", "Subtitle: fre",
                                                          "Subtitles off", "Audio: eng"}));
    EXPECT_TRUE(Contains(fake_.record(), "command cycle sub\n"));
    EXPECT_TRUE(Contains(fake_.record(), "command cycle audio\n"));

    // A negative command result counts as a failure to load, and the path with a comma is passed
    // on unchanged.
    fake_.setCommandResult("sub-add", -13);
    PlayerVideoLoadSubtitle(ctx_, "/subs/a,b.srt");
    fake_.setCommandResult("sub-add", 0);
    PlayerVideoLoadSubtitle(ctx_, "/subs/a,b.srt");
    PlayerVideoSubtitlesOff(ctx_);
    EXPECT_EQ(announcer_.texts.back(), "Subtitles off");
    // The last three announcements are, in order, the failed load, the successful load and turning
    // subtitles off.
    EXPECT_EQ(announcer_.texts[announcer_.texts.size() - 3], "Failed to load subtitle");
    EXPECT_EQ(announcer_.texts[announcer_.texts.size() - 2], "Subtitle loaded");
    EXPECT_TRUE(Contains(fake_.record(), "command sub-add /subs/a,b.srt\n"));
    EXPECT_TRUE(Contains(fake_.record(), "set sid=no\n"));
}

TEST_F(VideoEngineTest, ScreenshotsGoToThePicturesFolderAndFailuresAreSaid) {
    ASSERT_TRUE(engine_->initialize());
    PlayerVideoScreenshot(ctx_);
    EXPECT_EQ(announcer_.texts.back(), "Screenshot saved");
    // The screenshot folder is created on demand, and file names start with "Corvellum-".
    EXPECT_TRUE(fs::is_directory(dir_ / "pictures"));
    const std::string prefix =
        "command screenshot-to-file " + (dir_ / "pictures/Corvellum-").string();
    EXPECT_TRUE(Contains(fake_.record(), prefix)) << fake_.record();
    fake_.setCommandResult("screenshot-to-file", -12);
    PlayerVideoScreenshot(ctx_);
    EXPECT_EQ(announcer_.texts.back(), "Failed to save screenshot");
}

// When the media kind is not video, the video commands neither speak nor reach libmpv.
TEST_F(VideoEngineTest, CommandsWaitForAVideo) {
    ASSERT_TRUE(engine_->initialize());
    ctx_.state.mediaKind = kMediaAudio;
    PlayerVideoCycleAspect(ctx_);
    PlayerVideoScreenshot(ctx_);
    EXPECT_TRUE(announcer_.texts.empty());
    EXPECT_FALSE(Contains(fake_.record(), "video-aspect-override"));
}

}  // namespace
}  // namespace corvellum
