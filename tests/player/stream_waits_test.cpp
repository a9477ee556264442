// What a listener hears while a network stream keeps them waiting: "Buffering..." once a wait
// passes a second (and from the time keys while it lasts), "Reconnecting..." when a station's
// server closes, and "The stream has ended" when it never comes back.
#include <algorithm>
#include <atomic>

#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/player_waits.h"
#include "playback/transport.h"
#include "player_fixture.h"
#include "support/local_http_server.h"
#include "support/run_ffmpeg.h"

namespace corvellum::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StreamWaitsTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const auto mp3 = dir_ / "tone.mp3";
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:a",
                               "libmp3lame", "-b:a", "192k", mp3.string()}));
        mp3_ = ReadFile(mp3);
        StartOutput();
        engine::NetConfig net;
        net.timeoutMs = 20000;
        net.bufferMs = 500;
        net.reconnectWindowMs = 1500;
        engine::SetNetConfig(net);
    }
    void TearDown() override {
        PlayerTest::TearDown();
        engine::SetNetConfig(engine::NetConfig{});
    }

    // Runs the window's timer and posted work until `done` holds or `limit` passes.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            PlayerWaitTick(ctx_, Clock::now());
            dispatcher_.runPending();
            if (done()) return true;
            dispatcher_.waitForTask(20ms);
        }
        return false;
    }

    int Said(const std::string& text) const {
        const auto texts = announcer_.texts();
        return int(std::count(texts.begin(), texts.end(), text));
    }

    std::string mp3_;
};

TEST_F(StreamWaitsTest, AStationThatStallsAfterConnectingSaysBufferingOnce) {
    std::atomic<bool> resume{false};
    LocalHttpServer server([&](const HttpRequest&, HttpConnection& conn) {
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        // About 1.5 s of audio, then nothing until the test lets it go on.
        if (!conn.Write(std::string_view(mp3_).substr(0, 36 * 1024))) return;
        while (!resume.load()) {
            if (!conn.Wait(10ms)) return;
        }
        conn.Write(std::string_view(mp3_).substr(36 * 1024));
        while (conn.Wait(50ms)) {
        }
    });
    ASSERT_TRUE(PlayerOpenUrl(ctx_, server.Url("/live"), false)) << engine::LastError();
    ASSERT_TRUE(RunUntil([&] { return Said("Buffering...") > 0; }));
    // While it lasts the time keys say why the time stands still; the timer says it no more.
    PlayerSpeakElapsed(ctx_);
    EXPECT_EQ(announcer_.last(), "Buffering...");
    RunUntil([] { return false; }, 1s);
    EXPECT_EQ(Said("Buffering..."), 2);
    resume = true;
    ASSERT_TRUE(RunUntil([&] { return !PlayerWaitingForData(ctx_); }));
    announcer_.clear();
    PlayerSpeakElapsed(ctx_);
    EXPECT_NE(announcer_.last(), "Buffering...");
    EXPECT_FALSE(announcer_.last().empty());
    server.Stop();
}

TEST_F(StreamWaitsTest, ASeekOnASlowServerSaysBufferingAndTheTimeComesBack) {
    std::atomic<bool> slow{false};
    LocalHttpServer server([&](const HttpRequest& req, HttpConnection& conn) {
        std::size_t from = 0;
        const std::string range = req.Header("Range");
        if (range.rfind("bytes=", 0) == 0)
            from = std::min(mp3_.size(), std::stoul(range.substr(6)));
        if (slow.load() && from > 0) {
            // The range answer takes its time, as a busy server's does.
            for (int i = 0; i < 250 && conn.Wait(10ms); ++i) {
            }
        }
        HttpHeaderList headers{{"Content-Type", "audio/mpeg"},
                               {"Accept-Ranges", "bytes"},
                               {"Content-Length", std::to_string(mp3_.size() - from)}};
        if (!range.empty()) {
            headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(mp3_.size() - 1) + "/" +
                                                    std::to_string(mp3_.size())});
        }
        if (conn.WriteHead(range.empty() ? 200 : 206, headers)) {
            conn.Write(std::string_view(mp3_).substr(from));
        }
    });
    ASSERT_TRUE(PlayerOpenFile(ctx_, server.Url("/song.mp3")));
    ASSERT_FALSE(ctx_.state.isLive);
    ASSERT_TRUE(RunUntil([&] { return PlayerCurrentPosition(ctx_) > 3.0; }));
    ASSERT_TRUE(RunUntil([&] { return !PlayerWaitingForData(ctx_); }));
    const int before = Said("Buffering...");
    slow = true;
    // Backwards and further than the engine keeps, so that the seek goes back to the server.
    SetPlayPosition(ctx_, 1.0);
    ASSERT_TRUE(RunUntil([&] { return Said("Buffering...") > before; }));
    ASSERT_TRUE(RunUntil([&] { return !PlayerWaitingForData(ctx_); }));
    EXPECT_EQ(Said("Buffering..."), before + 1);
    PlayerSpeakElapsed(ctx_);
    EXPECT_EQ(announcer_.last().rfind("0:01", 0), 0u) << announcer_.last();
    server.Stop();
}

TEST_F(StreamWaitsTest, AStationClosedByItsServerReconnectsAndSaysWhenItHasEnded) {
    std::atomic<int> connections{0};
    std::atomic<bool> comesBack{true};
    LocalHttpServer server([&](const HttpRequest&, HttpConnection& conn) {
        if (connections.fetch_add(1) > 0 && !comesBack.load()) {
            conn.Respond(404, "off the air");
            return;
        }
        if (!conn.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
        // About 2.5 s of audio, then an orderly close.
        conn.Write(std::string_view(mp3_).substr(0, 60 * 1024));
        conn.Close();
    });
    ASSERT_TRUE(PlayerOpenUrl(ctx_, server.Url("/live"), false)) << engine::LastError();
    ASSERT_TRUE(ctx_.state.isLive);
    ASSERT_TRUE(RunUntil([&] { return connections.load() >= 2; }));
    comesBack = false;
    ASSERT_TRUE(RunUntil([&] { return Said("The stream has ended") > 0; }, 30s));
    const auto texts = announcer_.texts();
    const auto reconnecting = std::find(texts.begin(), texts.end(), "Reconnecting...");
    const auto ended = std::find(texts.begin(), texts.end(), "The stream has ended");
    EXPECT_LT(reconnecting, ended);
    EXPECT_EQ(Said("The stream has ended"), 1);
    server.Stop();
}

}  // namespace
}  // namespace corvellum::test
