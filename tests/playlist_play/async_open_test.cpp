// Opening on workers: the window's thread posts an open and keeps answering keys while a server
// holds the connection; a newer open, Stop or Escape drops the older result; failing entries are
// skipped without holding the window; Next pressed many times ends on the last request.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "i18n/translate.h"
#include "playback/media_openers.h"
#include "playback/player_position.h"
#include "playback/player_volume.h"
#include "playback/playlist_play_commands.h"
#include "playback/transport.h"
#include "playlist_play_fixture.h"
#include "support/local_http_server.h"

namespace corvellum::test {
namespace {

using namespace std::chrono_literals;

// A gate the server's handlers wait at until the test opens it.
class Gate {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        signal_.notify_all();
    }
    // False when the connection went away first.
    bool pass(HttpConnection& connection) {
        while (!connection.Stopping()) {
            {
                std::unique_lock lock(mutex_);
                if (signal_.wait_for(lock, 20ms, [this] { return open_; })) return true;
            }
            if (!connection.Write("")) return false;
        }
        return false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_ = false;
};

class AsyncOpenTest : public PlaylistPlayTest {
  protected:
    void SetUp() override {
        PlaylistPlayTest::SetUp();
        mp3_ = ReadFile(MakeMp3());
        executor_ = std::make_unique<BackgroundTasks>(&dispatcher_, 200ms);
        ctx_.opener = executor_.get();
        StartOutput();
    }
    void TearDown() override {
        held_.open();
        rangeGate_.open();
        PlayerCancelOpen(ctx_);
        executor_->shutDown();
        dispatcher_.runPending();
        server_.Stop();
        PlaylistPlayTest::TearDown();
    }

    std::filesystem::path MakeMp3() {
        const auto path = dir_ / "tone.mp3";
        EXPECT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a",
                               "libmp3lame", "-b:a", "64k", path.string()}));
        return path;
    }

    // "/held": accepts and sends nothing until the gate opens, then the tone as a finite file.
    // "/file": the tone at once. Anything else: 404.
    void Serve(const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/held" && !held_.pass(connection)) return;
        if (request.target == "/ranged") {
            ServeRanged(request, connection);
            return;
        }
        if (request.target != "/held" && request.target != "/file") {
            connection.Respond(404, "not here", {{"Content-Type", "text/html"}});
            return;
        }
        connection.Respond(200, mp3_, {{"Content-Type", "audio/mpeg"}});
    }

    // "/ranged": the tone with range requests. Past its first 64 KiB every answer waits at
    // rangeGate_, so a seek beyond them, by a range request or by reading on, is held there.
    void ServeRanged(const HttpRequest& request, HttpConnection& connection) {
        std::size_t from = 0;
        const std::string range = request.Header("Range");
        if (range.rfind("bytes=", 0) == 0)
            from = std::min(mp3_.size(), std::stoul(range.substr(6)));
        HttpHeaderList headers{{"Content-Type", "audio/mpeg"},
                               {"Accept-Ranges", "bytes"},
                               {"Content-Length", std::to_string(mp3_.size() - from)}};
        if (!range.empty()) {
            headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(mp3_.size() - 1) + "/" +
                                                    std::to_string(mp3_.size())});
        }
        if (!connection.WriteHead(range.empty() ? 200 : 206, headers)) return;
        const std::string_view body = std::string_view(mp3_).substr(from);
        constexpr std::size_t kFree = 64 * 1024;
        if (!connection.Write(body.substr(0, kFree)) || body.size() <= kFree) return;
        if (rangeGate_.pass(connection)) connection.Write(body.substr(kFree));
    }

    // Runs the window's tasks until `done` holds; false after the time-out.
    template <typename Pred>
    bool PumpUntil(Pred done, std::chrono::milliseconds timeout = 15s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            dispatcher_.waitForTask(20ms);
            dispatcher_.runPending();
        }
        return true;
    }

    bool Contains(const std::string& text) const {
        for (const std::string& said : announcer_.texts()) {
            if (said == text) return true;
        }
        return false;
    }

    std::string mp3_;
    Gate held_;
    Gate rangeGate_;
    std::unique_ptr<BackgroundTasks> executor_;
    LocalHttpServer server_{[this](const HttpRequest& r, HttpConnection& c) { Serve(r, c); }};
};

TEST_F(AsyncOpenTest, KeysAreAnsweredWhileTheServerHoldsTheOpenAndTheStreamFollows) {
    ctx_.settings.speech.trackChange = true;
    SetPlaylist({server_.Url("/held")});
    const auto before = std::chrono::steady_clock::now();
    ctx_.hooks.playEntry(0, true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the open held the caller";
    EXPECT_TRUE(PlayerOpenPending(ctx_));

    // Keys pressed meanwhile are handled and said at once.
    PlayerVolumeUp(ctx_);
    const std::string volume = announcer_.last();
    EXPECT_FALSE(volume.empty());
    announcer_.clear();

    // Past the slow delay the player says once that it is still connecting.
    ASSERT_TRUE(PumpUntil([&] { return Contains(Translate("Connecting...")); }));
    EXPECT_TRUE(PlayerOpenPending(ctx_));
    EXPECT_EQ(ctx_.state.playStream, 0u);
    // The time keys have no time to give yet; they say so.
    PlayerSpeakElapsed(ctx_);
    EXPECT_EQ(announcer_.last(), Translate("Connecting..."));
    announcer_.clear();

    held_.open();
    ASSERT_TRUE(PumpUntil([&] { return !started_.empty(); }));
    EXPECT_FALSE(PlayerOpenPending(ctx_));
    EXPECT_EQ(started_, std::vector<int>{0});
    EXPECT_NE(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kStopped);
    // Then the track change, and no further "Connecting...".
    const auto texts = announcer_.texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Translate("Connecting...")), 0);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(AsyncOpenTest, ATimeKeyAnsweredWithConnectingIsNotRepeatedByTheSlowNotice) {
    SetPlaylist({server_.Url("/held")});
    ctx_.hooks.playEntry(0, true);
    PlayerSpeakElapsed(ctx_);
    EXPECT_EQ(announcer_.texts(), std::vector<std::string>{Translate("Connecting...")});
    // Well past the slow delay: nothing more was said.
    std::this_thread::sleep_for(600ms);
    dispatcher_.runPending();
    EXPECT_EQ(announcer_.texts().size(), 1u);

    // A new open is a new question: its slow notice is said.
    ctx_.hooks.playEntry(0, true);
    announcer_.clear();
    ASSERT_TRUE(PumpUntil([&] { return Contains(Translate("Connecting...")); }));
}

TEST_F(AsyncOpenTest, ANewerOpenDropsTheOlderResult) {
    SetPlaylist({server_.Url("/held"), server_.Url("/file")});
    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(PlayerOpenPending(ctx_));
    ctx_.hooks.playEntry(1, true);
    ASSERT_TRUE(PumpUntil([&] { return !started_.empty(); }));
    EXPECT_EQ(started_, std::vector<int>{1});
    const engine::Handle playing = ctx_.state.playStream;

    // The first server answers late: its result never replaces what plays.
    held_.open();
    ASSERT_TRUE(PumpUntil([&] { return executor_->running() == 0; }));
    dispatcher_.runPending();
    EXPECT_EQ(ctx_.state.playStream, playing);
    EXPECT_EQ(ctx_.playlist.currentIndex, 1);
    EXPECT_EQ(started_, std::vector<int>{1});
}

TEST_F(AsyncOpenTest, StopAbandonsTheOpenWithoutWaitingForTheServer) {
    SetPlaylist({server_.Url("/held")});
    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(PlayerOpenPending(ctx_));
    PlayerStop(ctx_);
    EXPECT_FALSE(PlayerOpenPending(ctx_));
    // The worker gives up on the cancel, while the server still holds the connection.
    EXPECT_TRUE(PumpUntil([&] { return executor_->running() == 0; }, 5s));
    held_.open();
    dispatcher_.runPending();
    EXPECT_EQ(ctx_.state.playStream, 0u);
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(AsyncOpenTest, FailingEntriesAreSkippedOnTheWorker) {
    SetPlaylist({WriteBroken("a.mp3"), server_.Url("/missing"), WriteBroken("b.wav"),
                 WriteTone("c.wav", 2.0)});
    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(PumpUntil([&] { return !started_.empty(); }));
    EXPECT_EQ(started_, std::vector<int>{3});
    EXPECT_EQ(ctx_.playlist.currentIndex, 3);
    EXPECT_TRUE(IsPlaying());
    // Files that fail move on silently; a URL that fails is always explained.
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].text.find(server_.Url("/missing")), std::string::npos);
}

// A message box runs its own event loop: another instance's files can be played while the box
// of a failed open is still up. When the box closes, the failed open must not move on to its
// next entry, which now belongs to the new list.
TEST_F(AsyncOpenTest, AHandOffDuringAFailedOpensBoxIsNotOvertakenByTheOldSkip) {
    class BoxWithHandOff : public RecordingUiPort {
      public:
        MessageAnswer showMessage(const std::string& text, const std::string& caption,
                                  MessageIcon icon, MessageButtons buttons) override {
            const MessageAnswer answer = RecordingUiPort::showMessage(text, caption, icon, buttons);
            if (handOff) std::exchange(handOff, nullptr)();
            return answer;
        }
        std::function<void()> handOff;
    } box;
    ctx_.ui = &box;
    const std::vector<std::string> handed = Tones(3, "h");
    box.handOff = [&] { PlaylistReplaceAndPlay(*player_, handed, 0); };
    // A URL that fails is explained even in a longer list.
    SetPlaylist({server_.Url("/missing"), WriteTone("next.wav", 2.0)});

    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(PumpUntil([&] { return !started_.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return !PlayerOpenPending(ctx_); }));
    dispatcher_.runPending();
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_EQ(ctx_.playlist.entries, handed);
    EXPECT_EQ(ctx_.playlist.currentIndex, 0);
    EXPECT_EQ(started_, std::vector<int>{0});
    EXPECT_TRUE(IsPlaying());
    ctx_.ui = &ui_;
}

TEST_F(AsyncOpenTest, NextPressedManyTimesEndsOnTheLastRequest) {
    SetPlaylist(Tones(52, "n", 1.0));
    ctx_.hooks.playEntry(0, true);
    for (int i = 0; i < 50; ++i) PlaylistNextEntry(*player_, true);
    ASSERT_TRUE(PumpUntil([&] { return !PlayerOpenPending(ctx_); }));
    ASSERT_TRUE(PumpUntil([&] { return executor_->running() == 0; }));
    dispatcher_.runPending();
    EXPECT_EQ(ctx_.playlist.currentIndex, 50);
    ASSERT_FALSE(started_.empty());
    EXPECT_EQ(started_.back(), 50);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(AsyncOpenTest, ASeekTheServerHoldsLeavesTheWindowFree) {
    // Long enough, with a short read-ahead, that the seek target lies past the free part.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ac", "1",
                           "-c:a", "libmp3lame", "-b:a", "32k", (dir_ / "long.mp3").string()}));
    mp3_ = ReadFile(dir_ / "long.mp3");
    engine::NetConfig net = engine::GetNetConfig();
    const engine::NetConfig saved = net;
    net.bufferMs = 1000;
    engine::SetNetConfig(net);
    SetPlaylist({server_.Url("/ranged")});
    ctx_.hooks.playEntry(0, true);
    ASSERT_TRUE(PumpUntil([&] { return !started_.empty(); }));
    engine::SetNetConfig(saved);
    ASSERT_GT(PlayerLength(ctx_), 50.0);

    const auto before = std::chrono::steady_clock::now();
    PlayerSeekRelative(ctx_, 40.0);
    // The range request waits at the server; the seek call did not.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the seek waited on the server";
    announcer_.clear();
    PlayerVolumeUp(ctx_);
    EXPECT_FALSE(announcer_.last().empty());

    // Once the server lets the data through, playback goes on from the new place.
    rangeGate_.open();
    EXPECT_TRUE(PumpUntil([&] { return PlayerCurrentPosition(ctx_) >= 40.5; }, 10s))
        << PlayerCurrentPosition(ctx_);
}

}  // namespace
}  // namespace corvellum::test
