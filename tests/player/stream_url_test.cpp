// Opening URLs: a live radio stream with in-stream titles recorded in the song history, a
// finite file over HTTP, and the boxes for URLs that cannot be played.
#include <atomic>

#include "playback/media_openers.h"
#include "playback/tag_channel.h"
#include "playback/transport.h"
#include "player_fixture.h"
#include "storage/database_history.h"
#include "support/local_http_server.h"

namespace corvellum::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMetaInterval = 8192;

// A metadata block: its length in 16-byte units, then the text padded with NULs.
std::string IcyMetaBlock(const std::string& text) {
    const std::size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

class StreamUrlTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        mp3_ = dir_ / "tone.mp3";
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a",
                               "libmp3lame", "-b:a", "64k", mp3_.string()}));
        ASSERT_TRUE(database_.open(dir_ / "Corvellum.db"));
        ctx_.database = &database_;
    }
    void TearDown() override {
        PlayerTest::TearDown();
        server_.Stop();
        database_.close();
    }

    // "/radio": the tone forever in blocks of about a second, titled "Band - First", then
    // "Band - Second" from block 3 and "Band - Third" from block 5. "/file": the tone once, with
    // its length.
    void Serve(const HttpRequest& request, HttpConnection& connection) {
        const std::string audio = ReadFile(mp3_);
        if (request.target == "/file") {
            // Ranges let the engine probe the file's length.
            std::size_t from = 0;
            const std::string range = request.Header("Range");
            if (range.rfind("bytes=", 0) == 0)
                from = std::min(audio.size(), std::stoul(range.substr(6)));
            HttpHeaderList headers{{"Content-Type", "audio/mpeg"},
                                   {"Accept-Ranges", "bytes"},
                                   {"Content-Length", std::to_string(audio.size() - from)}};
            if (!range.empty()) {
                headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                        std::to_string(audio.size() - 1) + "/" +
                                                        std::to_string(audio.size())});
            }
            if (connection.WriteHead(range.empty() ? 200 : 206, headers)) {
                connection.Write(std::string_view(audio).substr(from));
            }
            return;
        }
        const bool icy = request.Header("Icy-MetaData") == "1";
        HttpHeaderList headers{{"Content-Type", "audio/mpeg"}, {"icy-name", "Test FM"}};
        if (icy) headers.push_back({"icy-metaint", std::to_string(kMetaInterval)});
        if (!connection.WriteHead(200, headers)) return;
        std::size_t offset = 0;
        for (int block = 0;; ++block) {
            std::string piece;
            while (piece.size() < kMetaInterval) {
                const std::size_t take =
                    std::min(kMetaInterval - piece.size(), audio.size() - offset);
                piece.append(audio, offset, take);
                offset = (offset + take) % audio.size();
            }
            if (icy) {
                // Changes come well past what opening reads ahead.
                const char* song = block < 3 ? "First" : block < 5 ? "Second" : "Third";
                piece += IcyMetaBlock(std::string("StreamTitle='Band - ") + song + "';");
            }
            if (!connection.Write(piece)) return;
        }
    }

    std::filesystem::path mp3_;
    Database database_;
    LocalHttpServer server_{[this](const HttpRequest& request, HttpConnection& connection) {
        Serve(request, connection);
    }};
};

TEST_F(StreamUrlTest, LiveRadioRecordsItsSongsAndRefusesToPause) {
    StartOutput();
    // A short network buffer, so that opening reads little ahead of the title changes.
    engine::NetConfig net;
    net.bufferMs = 500;
    engine::SetNetConfig(net);
    ctx_.settings.speech.trackChange = true;
    ctx_.settings.playback.tempo = 50;
    ctx_.settings.playback.pitch = 3;
    ctx_.settings.playback.rate = 2;
    ctx_.settings.advanced.tempoAlgorithm = kTempoSignalsmith;
    ASSERT_TRUE(PlayerOpenUrl(ctx_, server_.Url("/radio"), false)) << engine::LastError();
    ASSERT_TRUE(ui_.messages.empty());

    const PlayerState& s = ctx_.state;
    EXPECT_TRUE(s.isLive);
    EXPECT_NE(s.metaSync, 0u);
    EXPECT_EQ(s.downloadSync, 0u);
    // Streams always go through SoundTouch; a live one ignores tempo and rate but takes pitch.
    TempoProcessor* processor = CurrentTempoProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->kind(), kTempoSoundTouch);
    EXPECT_EQ(processor->tempo(), 0.0f);
    EXPECT_EQ(processor->pitch(), 3.0f);
    float frequency = 0;
    ASSERT_TRUE(engine::GetAttribute(s.playStream, engine::Attribute::kFrequency, &frequency));
    EXPECT_EQ(frequency, s.sourceRate);

    // The titles arrive through the engine's metadata notices.
    auto history = ListSongHistory(database_);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((history.empty() || history[0].title != "Band - Third") &&
           std::chrono::steady_clock::now() < deadline) {
        if (dispatcher_.waitForTask(200ms)) dispatcher_.runPending();
        history = ListSongHistory(database_);
    }
    // The song on air at tuning in is recorded too, once, whether it came before the sync was
    // set or through it; every later change is recorded and spoken once.
    std::vector<std::string> titles;
    for (const auto& entry : history) titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Band - Third", "Band - Second", "Band - First"}));
    const auto spoken = announcer_.texts();
    ASSERT_GE(spoken.size(), 2u);
    EXPECT_EQ(spoken[spoken.size() - 1], "Band - Third");
    EXPECT_EQ(spoken[spoken.size() - 2], "Band - Second");

    // Where-am-I names the station with the song.
    EXPECT_EQ(PlayerWhereAmITitle(ctx_), "Test FM - Band - Third");

    PlayerPause(ctx_);
    EXPECT_EQ(announcer_.last(), "Cannot pause live stream");
    EXPECT_NE(s.playStream, 0u);
    PlayerPlayPause(ctx_);
    EXPECT_EQ(s.playStream, 0u);
    EXPECT_FALSE(s.isLive);
}

TEST_F(StreamUrlTest, FileOverHttpIsNotLiveAndTakesTempo) {
    StartOutput();
    ctx_.settings.playback.tempo = 50;
    ASSERT_TRUE(PlayerOpenFile(ctx_, server_.Url("/file")));
    EXPECT_FALSE(ctx_.state.isLive);
    EXPECT_NE(ctx_.state.downloadSync, 0u);
    EXPECT_EQ(CurrentTempoProcessor()->tempo(), 50.0f);
    PlayerPause(ctx_);
    EXPECT_EQ(engine::IsActive(ctx_.state.playStream), engine::ActiveState::kPaused);
}

TEST_F(StreamUrlTest, UnplayableUrlsShowTheirBoxes) {
    StartOutput();
    const std::string longUrl = "http://127.0.0.1:1/" + std::string(281, 'a');  // 300 characters
    struct Case {
        std::string url;
        bool silent;
        const char* box;  // null: no box
        MessageIcon icon;
    };
    const std::string shown = longUrl.substr(0, 100) + "...";
    const Case cases[] = {
        {longUrl, false, nullptr, MessageIcon::kError},  // text checked below: it holds the cut URL
        {longUrl, true, nullptr, MessageIcon::kNone},
        {"ftp://example.org/a.mp3", true, "Only http:// and https:// URLs are supported.",
         MessageIcon::kWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 30) + (c.silent ? " silent" : ""));
        ui_.messages.clear();
        EXPECT_FALSE(PlayerOpenUrl(ctx_, c.url, c.silent));
        EXPECT_FALSE(ctx_.state.opening);
        EXPECT_EQ(ctx_.state.playStream, 0u);
        if (c.icon == MessageIcon::kNone) {
            EXPECT_TRUE(ui_.messages.empty());
            continue;
        }
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].icon, c.icon);
        EXPECT_EQ(ui_.messages[0].caption, "Corvellum");
        EXPECT_EQ(ui_.messages[0].text, c.box
                                            ? std::string(c.box)
                                            : "Cannot play URL:\n" + shown +
                                                  "\n\nError: Could not connect to URL. (code 2)");
    }
}

}  // namespace
}  // namespace corvellum::test
