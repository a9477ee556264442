// The video engine on the system's own libmpv (no picture, sound to a WAV file) with a short MKV
// made by ffmpeg's test sources: it plays, reports its length and position, seeks and ends with one
// Next; a file that cannot be opened is reported as a failed load.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/log.h"
#include "video/mpv_video_engine.h"
#include "video_test_support.h"

namespace corvellum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RealLibmpvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LogStartAt(dir_ / "corvellum.log");
        engine_ = std::make_unique<MpvVideoEngine>(
            &dispatcher_, MpvLibraryPlaces{dir_ / "lib", {"libmpv.so.2", "libmpv.so.1"}});
        if (!engine_->isAvailable()) GTEST_SKIP() << "libmpv is not installed (package libmpv2)";
        MpvEngineConfig config;
        config.videoOutput = "null";
        // The player's file device: what would be heard is written to a WAV file.
        config.audioDevice = "file:" + (dir_ / "heard.wav").string();
        // A path that the plain list form would split into a second, broken item.
        config.ytdlpPath = "/opt/a,b/yt-dlp";
        engine_->configure(config);
        engine_->setEventHandler([this](VideoEvent event) { events_.push_back(event); });
        ASSERT_TRUE(engine_->initialize());
        EXPECT_EQ(test::ReadFile(dir_ / "corvellum.log").find("refused"), std::string::npos)
            << test::ReadFile(dir_ / "corvellum.log");
    }
    void TearDown() override {
        engine_.reset();
        LogStop();
    }
    int count(VideoEvent event) const {
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    // Spins the reports until `done` holds.
    bool until(const std::function<bool()>& done) { return test::RunUntil(dispatcher_, done, 15s); }

    test::TempDir dir_;
    test::QueueDispatcher dispatcher_;
    std::unique_ptr<MpvVideoEngine> engine_;
    std::vector<VideoEvent> events_;
};

TEST_F(RealLibmpvTest, PlaysSeeksAndEndsWithOneNext) {
    const fs::path clip = dir_ / "clip.mkv";
    const std::string make =
        "ffmpeg -nostdin -v error -f lavfi -i "
        "testsrc=duration=3:size=160x120:rate=10 -f lavfi -i "
        "sine=frequency=440:duration=3 -c:v mpeg4 -c:a flac -shortest '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    ASSERT_TRUE(engine_->loadFile(clip.string()));
    ASSERT_TRUE(until([&] { return count(VideoEvent::kLoaded) == 1; }));
    ASSERT_TRUE(until([&] { return engine_->duration() > 0; }));
    EXPECT_NEAR(engine_->duration(), 3.0, 0.2);
    EXPECT_EQ(engine_->mediaTitle(), "clip.mkv");
    ASSERT_TRUE(until([&] { return engine_->position() > 0.3; }));
    EXPECT_TRUE(engine_->isPlaying());

    engine_->seekAbsolute(2.0);
    ASSERT_TRUE(until([&] { return engine_->position() >= 2.0; }));
    ASSERT_TRUE(until([&] { return count(VideoEvent::kEnded) > 0; }));
    // Kept open at its end: the end of file and eof-reached must not give a second Next.
    test::RunFor(dispatcher_, 700ms);
    EXPECT_EQ(count(VideoEvent::kEnded), 1);
    EXPECT_EQ(count(VideoEvent::kLoadFailed), 0);
    const std::string heard = test::ReadFile(dir_ / "heard.wav");
    EXPECT_EQ(heard.substr(0, 4), "RIFF");
    EXPECT_GT(heard.size(), 10000u);
}

TEST_F(RealLibmpvTest, AFileThatCannotOpenIsAFailedLoad) {
    const fs::path broken = dir_ / "broken.mkv";
    test::WriteFile(broken, std::string(4096, 'x'));
    ASSERT_TRUE(engine_->loadFile(broken.string()));
    ASSERT_TRUE(until([&] { return !events_.empty(); }));
    test::RunFor(dispatcher_, 300ms);
    EXPECT_EQ(events_, std::vector<VideoEvent>{VideoEvent::kLoadFailed});
}

}  // namespace
}  // namespace corvellum
